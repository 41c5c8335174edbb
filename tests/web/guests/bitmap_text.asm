; bitmap_text: a window without a caption and a text box of the font bitmap's glyphs
; (byte codes), written once; then it waits.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    jmp $

section .data
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    WindowOpen window, 0, 256, 64
    TextboxOpen TEXTBOX_FRAMED, text_box, COLOUR_BLACK, 30, 3, 8, 8, window, MODE_BYTES, 0x20
    PutBytes 1, 0, text_box, COLOUR_WHITE, COLOUR_BLACK, "Font bitmap: ABC abc 0123"
    PutBytes 1, 1, text_box, COLOUR_YELLOW, COLOUR_BLACK, "!#$%&()*+,-./:;<=>?@[]^_{|}~"
    PutBytes 1, 2, text_box, COLOUR_RED, COLOUR_BLUE, "Ikl. k I"
    ListEnd

window:        dd 0
signal_buffer: times 16 + 4 dd 0
text_box:      times TEXTBOX_BYTES(30, 3) db 0
ZAVIK_END
