; A legacy image that counts ECX down from 200000 (two instructions a round, no window) and
; would end with AppExit, but the watchdog ends it first: it opens no window.
%define ZAVIK_LEGACY
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0x1000

section .text
main:
    ZCALL init_list
    mov ecx, 200000
.again:
    dec ecx
    jnz .again
    ZCALL exit_list
    jmp $

section .data
init_list:
    LibraryInit
    ListEnd
exit_list:
    AppExit
    ListEnd
ZAVIK_END
