; forms: the arithmetic, exchange, frame and indirect-transfer instructions in decoded
; blocks. A loop runs CDQ, IDIV, DIV, MUL, the three IMULs, NEG, NOT, XCHG, CWDE, a call
; through a pointer into a function with a frame (ENTER by hand, LEAVE), PUSH of memory,
; and a jump through a table; after a set number of rounds it divides by zero, which stops
; the run with a fault inside a block.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0x40

section .text
main:
    ZCALL init_list
    mov eax, 0x12345678
    mov ebx, 7
    mov esi, 0x9E3779B9
    mov edi, 200
round:
    cdq
    idiv ebx
    add eax, edx
    imul eax, eax, 0x10001
    mov ecx, eax
    xor edx, edx
    mov ebp, 13
    div ebp
    mul esi
    imul edx, esi
    imul eax, [factor]
    neg edx
    not ecx
    xchg eax, ecx
    xchg esi, edx
    nop
    cwde
    push dword [factor]
    pop ebp
    call [step_fn]
    mov ebp, eax
    and ebp, 3
    jmp [cases + ebp*4]
case0:
    add esi, 3
    jmp joined
case1:
    sub esi, 5
    jmp joined
case2:
    xor esi, 0x55
    jmp joined
case3:
    rol esi, 7
joined:
    or esi, 1
    dec edi
    jnz round
    ; The end: a divide by zero inside a block.
    mov ebp, 0
    mov ecx, 11
    cdq
fault:
    idiv ebp
    add eax, ecx
    jmp $

; A function with a frame: it mixes its argument registers into EAX.
step:
    push ebp
    mov ebp, esp
    sub esp, 8
    mov [ebp - 4], eax
    xor eax, esi
    add eax, [ebp - 4]
    leave
    ret

section .data
window:  dd 0
init_list:
    LibraryInit
    WindowOpen window, 0, 32, 16
    ListEnd
factor:  dd 0x2545F491
step_fn: dd step
cases:   dd case0, case1, case2, case3

ZAVIK_END
