; Keeps every tick busy: a store into data memory and a system call (a list of one
; command that does nothing) in a loop, and a heap to watch. The first two doublewords of
; data memory tell the loop's code address and the counter's data offset.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0x10000

section .text
main:
    ZCALL init_list
.again:
    inc dword [counter]
    ZCALL nop_list
    jmp .again

section .data
marks: dd main.again, counter
init_list:
    LibraryInit
    ListEnd
nop_list:
    ListNop
    ListEnd
counter: dd 0
ZAVIK_END
