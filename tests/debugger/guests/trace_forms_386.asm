; trace_forms.asm as a profile image, under the 80386 rules: prefixed and repeated
; instructions, then a loop long enough for a trace of many lines, and AppExit.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0x1000

section .text
main:
    mov esi, source
    mov edi, target
    mov ecx, 3
    rep movsb
    mov ecx, 2
    mov eax, 0x11223344
    rep stosd
    mov ebx, [es:source]
    mov ax, 0x5566
    xor edx, edx
.round:
    inc edx
    cmp edx, 4000
    jne .round
    ZCALL exit_list
    jmp $

section .data
exit_list:
    AppExit
    ListEnd
source: db 1, 2, 3, 4
target: times 16 db 0
ZAVIK_END
