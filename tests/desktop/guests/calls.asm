; Opens a window, then calls a short leaf in a loop for ever: a step into enters the call,
; a step over runs it whole, and every running tick runs its whole budget.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
again:
    call leaf
    inc eax
    jmp again
leaf:
    inc ebx
    inc ecx
    ret

section .data
init_list:
    LibraryInit
    WindowOpen window, 0, 160, 80
    ListEnd
window:        dd 0
ZAVIK_END
