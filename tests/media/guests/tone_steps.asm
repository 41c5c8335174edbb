; tone_steps: a window, then half a second of silence, half a second of a 1000 Hz tone,
; and silence again until the run ends.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL list
    jmp $

section .data
signal_buffer: times 20 dd 0
list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    WindowOpen window, 0, 64, 32
    SoundTrackOpen
    ; 0.2 s of wait value: 99 counts of the wait, 25 ticks
    SignalAck ACK_WAIT_SIGNAL_OR_TIME | ACK_TIME | ACK_CLEAR_TIME, 0, 0, 0x33333333, 0, 0
    SoundTrackTone TONE(1000)
    SignalAck ACK_WAIT_SIGNAL_OR_TIME | ACK_TIME | ACK_CLEAR_TIME, 0, 0, 0x33333333, 0, 0
    SoundTrackTone 0
    SignalAck ACK_WAIT_FOREVER, 0, 0
    ListEnd
window: dd 0
ZAVIK_END
