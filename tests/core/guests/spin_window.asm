; Opens a window, then counts in a loop (the watchdog leaves it alone).
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
spin:
    inc eax
    jmp spin

section .data
init_list:
    LibraryInit
    WindowOpen window, 0, 64, 32
    ListEnd
window: dd 0
ZAVIK_END
