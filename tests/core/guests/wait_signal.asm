; Waits for a signal in a system call: the tick that makes the call ends with the waiting
; caption, and the following ticks run nothing.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    ZCALL wait_list
    mov eax, 0x600D
    jmp $

section .data
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    ListEnd
wait_list:
    SignalAck ACK_WAIT_SIGNAL, 0, 0
    ListEnd
signal_buffer: times 16 + 4 dd 0
ZAVIK_END
