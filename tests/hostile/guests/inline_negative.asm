; A PutString whose inline string has a negative length, which would move the list's
; cursor back onto itself for ever.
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
    dd CMD_PUT_STRING, 0, 0, 0, 0, 0, 0, -8
    ListEnd
ZAVIK_END
