; Counts in a loop without ever opening a window (the watchdog ends it).
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    inc eax
    jmp main

section .data
ZAVIK_END
