; An ImageDraw whose position, size and skip are at the ends of the 32-bit range: the
; row arithmetic must not overflow. The program then exits in order.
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
    WindowOpen window, 0, 64, 32
    GraphicsBoxOpen 0, box, 1, 0x0C, 16, 16, 0, 0, window
    ImageDraw 4, box, 0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, -16, 15
    AppExit
    ListEnd
window: dd 0
box:    times GRAPHICSBOX_BYTES(16, 16, 1) db 0
ZAVIK_END
