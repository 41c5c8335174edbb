; random: two RandomGet values, kept in the list's own slots; then the program waits.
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
