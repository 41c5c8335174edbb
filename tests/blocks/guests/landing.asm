; landing: a loop whose body is one long straight run of register and memory
; instructions, with a store to a global in its middle. The tests stop runs at labelled
; places inside the body (a breakpoint, a watch on `total`, single steps, a pause) and
; compare where the decoded blocks and the reference loop land.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0x40

section .text
main:
    ZCALL init_list
    mov eax, 0x12345678
    mov esi, 3
    mov edi, 5
outer:
    mov ecx, 24
body:
    add eax, ecx
    xor edx, eax
    lea ebx, [eax + edx*2 + 7]
    shl edx, 3
    sub esi, ebx
    adc edi, esi
body_mid:
    imul ebx, edi
    rol eax, 5
    or edx, 0x101
    add dword [total], eax
store_after:
    mov ebp, [total]
    sbb ebp, edx
    neg esi
    test ebx, 0x40
    setnz dl
    movzx edx, dl
    add edi, edx
    xor ebx, ebp
body_late:
    shr ebp, 2
    add [scratch], ebp
    inc dword [scratch + 4]
    cmp eax, edi
    dec ecx
    jnz body
    inc dword [rounds]
    jmp outer

section .data
window:  dd 0
init_list:
    LibraryInit
    WindowOpen window, 0, 32, 16
    ListEnd
total:   dd 0
rounds:  dd 0

section .bss
scratch: resd 4
ZAVIK_END
