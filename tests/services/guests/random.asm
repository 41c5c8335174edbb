; random: two RandomGet values, kept in the list's own slots; then the program waits.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL random_list
    jmp $

section .data
random_list:
    LibraryInit
    RandomGet first
    RandomGet second
    ListEnd
ZAVIK_END
