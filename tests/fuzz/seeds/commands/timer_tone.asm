; A timer signal to a handler, a tone, and a timed wait.
%include "fuzz_steps.inc"
FUZZ_MEMORY
signal_buffer: times 20 dd 0
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0xEEEEEEEE, 0xFFFFFFFF
    SignalDefine 0, KIND_TIMER, 5, 0x77
    SignalHandlerSet 0, ZAVIK_CODE_SELECTOR
    WindowOpen window, 0, 64, 32
    SoundTrackOpen
    TimerStartMs 5, 40
    ListEnd
tone_list:
    SoundTrackTone TONE(440)
    SignalAck ACK_WAIT_SIGNAL_OR_TIME | ACK_TIME | ACK_CLEAR_TIME, 1, -1, 0x33333333, 0, 0
    ListEnd
quiet_list:
    SoundTrackTone 0
    SoundTrackClose
    TimerStop
    RandomGet
    ScreenSizeGet screen
    ListEnd
window: dd 0
screen: dd 0, 0
FUZZ_STEPS
    Dispatch init_list
    Ticks 6
    Dispatch tone_list
    Ticks 16
    Dispatch quiet_list
    Toggle 4
    Ticks 2
