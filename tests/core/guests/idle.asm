; Idles in a jump to itself without a window: one uncounted instruction per tick.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    mov eax, 1
    jmp $

section .data
ZAVIK_END
