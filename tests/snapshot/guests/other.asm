; other: a second image that only waits, for states that belong to another image.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL wait_list
    jmp $

section .data
signal_buffer: times 20 dd 0
wait_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0xEEEEEEEE, 0xFFFFFFFF
    SignalAck ACK_WAIT_FOREVER, 0, 0
    ListEnd
ZAVIK_END
