; timer_tone: arms the timer for half a second, waits for its signal, keeps it, sounds a
; 440 Hz tone through a timed wait (99 counts: 25 ticks), then ends the program.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    mov eax, [signal_buffer]
    mov [result], eax
    ZCALL tone_list
    jmp $

section .data
; the variables first, at fixed data offsets from 0
result:        dd 0
signal_buffer: times 20 dd 0
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0xEEEEEEEE, 0xFFFFFFFF
    SignalDefine 0, KIND_TIMER, 5, 0x77
    TimerStartMs 5, 500
    SignalAck ACK_WAIT_SIGNAL, 0, 0
    ListEnd
tone_list:
    SoundTrackTone TONE(440)
    SignalAck ACK_WAIT_SIGNAL_OR_TIME | ACK_TIME | ACK_CLEAR_TIME, 1, 0, 0x33333333, 0, 0
    AppExit
    ListEnd
ZAVIK_END
