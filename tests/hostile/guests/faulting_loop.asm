; The same backwards cursor, with a command that writes outside data memory inside the
; loop: each round would add a register dump to the log.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL list
    jmp $

section .data
list:
    LibraryInit
loop_start:
    dd CMD_PUT_STRING, 0, 0, 0, 0x7FFFFFF0, 0, 0, 1, 'A'
    dd CMD_PUT_STRING, 0, 0, 0, 0, 0, 0, -((loop_end - loop_start) / 4)
loop_end:
    ListEnd
ZAVIK_END
