; Counts in a loop without ever opening a window (the watchdog ends it).
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    inc eax
    jmp main

section .data
ZAVIK_END
