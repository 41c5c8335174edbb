; One command list with two timed waits in a row: the guest's code after the call runs
; only once the whole list has run.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL waits
    mov eax, 0x600D
    jmp $

section .data
waits:
    LibraryInit
    SignalAck ACK_WAIT_SIGNAL_OR_TIME | ACK_TIME, 0, 0, 0x08000000, 0, 0   ; 15 counts: 4 ticks
    SignalAck ACK_WAIT_SIGNAL_OR_TIME | ACK_TIME, 0, 0, 0x08000000, 0, 0
    ListEnd
ZAVIK_END
