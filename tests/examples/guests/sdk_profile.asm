; The profile layout of the SDK's NASM start-up, against the player. .data lies at the
; data base, its address equal to its offset in the file; the start-up copied it there.
; Then the registers report what was found:
;   EAX  the last doubleword of .data, read back from data memory (0x13572468)
;   ECX  the first doubleword of .bss (0: zero-filled)
;   EDX  the address of pattern_last, as the code sees it
;   EDI  ESP at the entry label (the top of data memory)
%include "zavik.inc"
ZAVIK_APP main, 0x400, 0x40

section .text
main:
    mov edi, esp
    ZCALL init_list
    mov eax, [pattern_last]
    mov ecx, [bss_first]
    mov edx, pattern_last
    jmp $

section .data
window:        dd 0
init_list:
    LibraryInit
    WindowOpen window, 0, 32, 16
    ListEnd
pattern_last:  dd 0x13572468

section .bss
bss_first:     resd 4
ZAVIK_END
