; Writes a line of byte characters, which are drawn from the font bitmap, then idles.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    jmp $

section .data
init_list:
    LibraryInit
    WindowOpen window, 0, 200, 40
    TextboxOpen TEXTBOX_FRAMED, text_box, COLOUR_BLACK, 24, 1, 8, 8, window, MODE_BYTES, 0x20
    PutBytes 0, 0, text_box, COLOUR_WHITE, COLOUR_BLACK, "Drawn from zavik.bmp"
    ListEnd

window:   dd 0
text_box: times TEXTBOX_BYTES(24, 1) db 0
ZAVIK_END
