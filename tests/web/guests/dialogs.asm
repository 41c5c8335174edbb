; dialogs: a message box (a command the system gate does not know), a Yes/No box (the
; time-difference function the player does not support: Yes goes on, No ends), then the
; file dialog (ModuleChoose); once a file is attached, the program ends in order.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    ZSYSCALL box_list
    ZCALL question_list
    ZCALL choose_list
    ZCALL exit_list
    jmp $

section .data
signal_buffer: times 20 dd 0
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    ListEnd
box_list:
    dd 0x99, 0
question_list:
    TimerSet TIMER_DIFF | 1, 0, 0, 0, 0, 0
    ListEnd
choose_list:
    ModuleChoose MODULE_HANDLE(0), pick_sub
    ListEnd
exit_list:
    AppExit
    ListEnd
pick_sub:
    ModuleOutcomeBase 0x40
    ModuleSubEnd
    align 4, db 0
ZAVIK_END
