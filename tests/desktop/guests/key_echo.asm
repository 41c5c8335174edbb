; Opens a window that asks for a key; a typed character fills the second row of its text
; box with '#', which a screenshot shows.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    ZCALL wait_list
    ZCALL answer_list
    jmp $

section .data
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    SignalDefine 0x5E, KIND_KEY, 0x20, 0x100   ; key presses of the printable characters
    WindowOpen window, 0, 256, 64
    TextboxOpen 1, text_box, 0, 30, 2, 8, 8, window, 0xC0, 0x20
    PutBytes 1, 0, text_box, 15, 0, "Type a key."
    ListEnd
wait_list:
    SignalAck 1, 0, 0                          ; wait for a signal
    ListEnd
answer_list:
    PutBytes 0, 1, text_box, 0, 15, "##############################"
    ListEnd
window:        dd 0
signal_buffer: times 16 dd 0
text_box:      times 16 + 30 * 2 * 2 dd 0
ZAVIK_END
