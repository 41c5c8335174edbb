; prefixes: a loop whose straight body holds the prefixed instructions compilers emit
; (word moves and operations under 0x66, the padding NOPs, segment overrides, REP STOSD),
; each between plain ones, so that they lie inside decoded blocks. The tests stop runs
; between a prefix and its instruction (a budget, a breakpoint on the instruction, a
; single step, a state saved there) and compare the decoded blocks with the reference loop.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0x40

section .text
main:
    ZCALL init_list
    mov eax, 0x12345678
    mov esi, 3
    mov edi, 5
outer:
    mov ecx, 16
body:
    add eax, ecx
word_store:
    mov word [total], dx
    xor edx, eax
word_add:
    add word [scratch], 0x1234
    lea ebx, [eax + edx*2 + 7]
word_compare:
    cmp bx, dx
    setb dl
pad:
    db 0x66, 0x2E, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00
    adc edi, esi
word_immediate:
    mov bp, 0x77
    add ebp, eax
override:
    mov [es:scratch + 8], ebp
    mov edx, [ss:scratch]
    shr word [scratch + 4], 1
    inc word [scratch + 6]
    push ecx
    push edi
    mov edi, fill
    mov ecx, 3
repeated:
    rep stosd
    pop edi
    pop ecx
    xor ebx, ebp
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
fill:    resd 4
ZAVIK_END
