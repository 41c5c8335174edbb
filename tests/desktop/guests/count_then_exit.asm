; Counts for a few ticks, then leaves through AppExit while the console is hidden: the
; orderly shutdown, exit status 0.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    mov ecx, 20000
count:
    dec ecx
    jnz count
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
