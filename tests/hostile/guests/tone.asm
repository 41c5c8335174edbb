; Plays a tone and waits.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL list
    jmp $

section .data
signal_buffer: times 16 + 4 dd 0
list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    WindowOpen window, 0, 64, 32
    SoundTrackOpen
    SoundTrackTone TONE(440)
    SignalAck ACK_WAIT_FOREVER, 0, 0
    ListEnd
window: dd 0
ZAVIK_END
