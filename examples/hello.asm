; hello: opens a window, writes a greeting, and waits for a key; any key ends the program.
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
    SignalDefine 0x7E, KIND_KEY, 0, 1      ; every key press
    WindowOpen window, 0, 256, 64
    TextboxOpen 1, text_box, 0, 30, 2, 8, 8, window, 0xC0, 0x20
    PutBytes 1, 0, text_box, 15, 0, "Hello from ZAVIK!"
    PutBytes 1, 1, text_box, 11, 0, "Press a key to leave."
    ListEnd
wait_list:
    SignalAck 1, 0, 0                      ; wait for a signal
    ListEnd
exit_list:
    AppExit
    ListEnd
window:      dd 0
signal_buffer: times 16 dd 0
text_box:    times 16 + 30 * 2 * 2 dd 0
ZAVIK_END
