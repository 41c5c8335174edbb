; hello: opens a window, writes a greeting, and waits for a key; any key ends the program.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list                        ; window, text box, greeting
    ZCALL wait_list                        ; returns once a signal is in the buffer
    ZCALL exit_list
    jmp $                                  ; (AppExit does not return while the console is hidden)

section .data
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    SignalDefine 0xFFF, KIND_KEY, KEY_DOWN_FLAG, 1       ; every key down: signal 1..0x1000
    WindowOpen window, 0, 256, 64
    TextboxOpen TEXTBOX_FRAMED, text_box, COLOUR_BLACK, 30, 2, 8, 8, window, MODE_FONTCODE, 0x20
    PutBytes 1, 0, text_box, COLOUR_WHITE, COLOUR_BLACK, "Hello from ZAVIK!"
    PutBytes 1, 1, text_box, COLOUR_YELLOW, COLOUR_BLACK, "Press a key to leave."
    ListEnd
wait_list:
    SignalAck ACK_WAIT_SIGNAL, 0, 0
    ListEnd
exit_list:
    AppExit
    ListEnd

window:        dd 0
signal_buffer: times 16 + 4 dd 0           ; 64 bytes, and room for a rewind record's end
text_box:      times TEXTBOX_BYTES(30, 2) db 0
ZAVIK_END
