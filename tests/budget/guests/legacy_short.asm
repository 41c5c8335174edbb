; A legacy image that counts ECX down from 20000 (two instructions a round, no window) and
; ends with AppExit, long before the watchdog's 262144 instructions.
%define ZAVIK_LEGACY
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0x1000

section .text
main:
    ZCALL init_list
    mov ecx, 20000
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
