; Drawing that could make one tick last long: a title box redrawn with a long text, and
; 200 ImageDraws of a 4096 x 4096 graphics box of which a small window shows a corner.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 2 * 4096 * 4096 + 64

%define SIDE 4096
%define TITLE_COLUMNS 80

section .text
main:
    ZCALL init_list
    mov ecx, 200
.draw:
    push ecx
    ZCALL draw_list
    pop ecx
    loop .draw
    mov ecx, 50
.title:
    push ecx
    ZCALL title_list
    pop ecx
    loop .title
    ZCALL exit_list
    jmp $

section .data
init_list:
    LibraryInit
    WindowOpen window, 0, 320, 200
    TextboxOpen TEXTBOX_TITLE, title_box, 0, TITLE_COLUMNS, 1, 0, 0, window, MODE_FONTCODE, 0x20
    GraphicsBoxOpen 0, zavik_heap, 1, 0x0C, SIDE, SIDE, 0, 0, window
    ListEnd
draw_list:
    ImageDraw 1, zavik_heap, 0, 0, SIDE, SIDE, 0, zavik_heap + 64 + SIDE * SIDE, 15
    ListEnd
title_list:
    PutBytes 0, 0, title_box, 15, 0, "A title that is redrawn in full, character by character, many times over"
    ListEnd
exit_list:
    AppExit
    ListEnd
window:    dd 0
title_box: times TEXTBOX_BYTES(TITLE_COLUMNS, 1) db 0
ZAVIK_END
