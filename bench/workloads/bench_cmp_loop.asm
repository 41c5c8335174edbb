; A compare loop for the log benchmark: with "cmp" on, every round writes the two lines of
; the comparison trace.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    xor ecx, ecx
.loop:
    cmp ecx, 0x1000
    inc ecx
    jmp .loop

section .data
init_list:
    LibraryInit
    WindowOpen window, 0, 64, 32
    ListEnd
window: dd 0
ZAVIK_END
