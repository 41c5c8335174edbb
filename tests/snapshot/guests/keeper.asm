; keeper: opens a window, attaches MODULE.DAT by name and maps its first 16 bytes, sounds a
; 440 Hz tone, arms the timer for one second and waits for its signal; then it counts the
; instructions it runs in `counter`.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL setup_list
.again:
    inc dword [counter]
    jmp .again

section .data
; the variables first, at fixed data offsets from 0
counter:       dd 0
slot:          dd 0
mapped:        times 4 dd 0
signal_buffer: times 20 dd 0
setup_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0xEEEEEEEE, 0xFFFFFFFF
    WindowOpen slot, 0, 80, 60
    ModuleHandleMove MODULE_HANDLE(0), module_sub
    ModuleMap MODULE_HANDLE(0), 16, mapped, 15, MAP_READ
    SoundTrackTone TONE(440)
    SignalDefine 0, KIND_TIMER, 5, 0x77
    TimerStartMs 5, 1000
    SignalAck ACK_WAIT_SIGNAL, 0, 0
    ListEnd
module_sub:
    ModuleOutcomeBase 0x40
    ModuleName "MODULE.DAT"
    ModuleSubEnd
    align 4, db 0
ZAVIK_END
