; run_control: small stretches of code that the run control tests reach by moving EIP to
; their first label. Each stretch ends in a jump to itself, so that a run that goes on
; stays at a known address. The guest itself initialises, opens a window (the watchdog
; leaves it alone) and waits at `idle`.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
idle:
    jmp idle

; Two plain instructions.
plain:
    inc eax
plain_next:
    inc eax
plain_park:
    jmp plain_park

; A near call to a routine of three instructions, after a lead-in.
near_lead:
    nop
near_call:
    call routine
near_back:
    inc eax
near_park:
    jmp near_park
routine:
    inc edx
    inc edx
    ret

; A far call into the API gate through the SDK's macro: `mov ebx, list` (5 bytes), then
; `call 0xC7:0`.
gate_call:
    ZCALL nop_list
gate_back:
    inc eax
gate_park:
    jmp gate_park

; A repeated copy of four bytes.
copy:
    mov esi, copy_from
    mov edi, copy_to
    mov ecx, 4
    cld
copy_rep:
    rep movsb
copy_done:
    inc eax
copy_park:
    jmp copy_park

; A repeat prefix before an opcode that is not a string instruction: it is ignored, and
; the increment runs once.
ignored_rep:
    db 0xF3
    inc eax
ignored_done:
    inc eax
ignored_park:
    jmp ignored_park

; A 16-bit move: the operand-size prefix, then its instruction; after a lead-in.
word_lead:
    nop
word_move:
    mov ax, 0x1234
word_done:
    inc eax
word_park:
    jmp word_park

; INT3.
trap:
    int3
trap_back:
    inc eax
trap_park:
    jmp trap_park

; A division by zero.
divide:
    xor ecx, ecx
divide_op:
    div ecx
divide_back:
    inc eax
divide_park:
    jmp divide_park

; An undefined opcode (one byte).
undefined:
    db 0xD9
undefined_back:
    inc eax
undefined_park:
    jmp undefined_park

section .data
; nop_list first: a gate call through it leaves EBX at 8.
nop_list:
    ListNop
    ListEnd
init_list:
    LibraryInit
    WindowOpen window, 0, 64, 32
    ListEnd
window:    dd 0
copy_from: db "abcd"
copy_to:   dd 0
ZAVIK_END
