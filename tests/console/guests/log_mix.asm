; Fills the console log with every kind of entry: a loop of comparisons of the three
; widths (the "cmp" trace), port input and output ("I/O"), and every 256 rounds a command
; list ("LOG"); key signals arrive from the events ("signal"), and the run's events add
; single steps, far-call stops and the instruction-address listing (register dumps).
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    xor ecx, ecx
    mov esi, 0x12345678
    mov dx, 0x60
.loop:
    mov eax, ecx
    imul eax, eax, 0x9E3779B1
    cmp eax, esi
    cmp al, 0x80
    cmp ax, 0x7FFF
    sub esi, eax
    test ecx, 0xFF
    jnz .next
    in al, dx
    out dx, al
    ZCALL nop_list
.next:
    inc ecx
    jmp .loop

section .data
init_list:
    LibraryInit
    SignalBufferInit 512, signal_buffer, 0, 0xFFFFFFFF
    SignalDefine 0x7FFF, KIND_KEY, 0, 0
    WindowOpen window, 0, 64, 32
    ListEnd
nop_list:
    ListNop
    ScreenSizeGet screen
    ListEnd
window:        dd 0
screen:        dd 0, 0
signal_buffer: times 132 dd 0
ZAVIK_END
