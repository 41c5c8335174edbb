; scene: a window with a title box, a text box, a graphics box, a pixel and a line; any
; key press ends the program.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    ZCALL wait_list
    ZCALL exit_list
    jmp $

section .data
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    SignalDefine 0x5E, KIND_KEY, 0x20, 1
    WindowOpen window, 0, 160, 80
    TextboxOpen 0x1000, title_box, 0, 5, 1, 0, 0, window, 0xC0, 0x20
    PutBytes 0, 0, title_box, 15, 0, "scene"
    TextboxOpen 1, text_box, 0, 10, 1, 0, 0, window, 0xC0, 0x20
    PutBytes 0, 0, text_box, 15, 0, "Hi"
    GraphicsBoxOpen 0, graphics_box, 1, 0x0C, 4, 2, 0, 60, window
    LineDraw graphics_box, 10, 0, 70, 20, 70
    ImageDraw 4, graphics_box, 30, 60, 1, 1, 0, pixel, 15
    ListEnd
wait_list:
    SignalAck 1, 0, 0
    ListEnd
exit_list:
    AppExit
    ListEnd
pixel:         db 0x10, 0x20, 0x30, 0x00
window:        dd 0
signal_buffer: times 16 dd 0
title_box:     times 16 + 5 * 2 dd 0
text_box:      times 16 + 10 * 2 dd 0
graphics_box:  times 16 + 8 dd 0
ZAVIK_END
