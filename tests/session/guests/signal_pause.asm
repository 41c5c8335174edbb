; signal_pause: the main loop counts in ESI with a mark in EDI; a timer signal enters a
; handler that counts a long loop, spread over several ticks, and returns through
; SignalAck with the return option. The tests pause while the handler runs.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

%define HANDLER_ROUNDS 12000

section .text
main:
    ZCALL init_list
    xor esi, esi
    mov edi, 0x12345678
count:
    inc esi
    jmp count

handler:
    inc dword [entries]
    mov edi, 0                          ; clobbered here, restored by the frame
    mov ecx, HANDLER_ROUNDS
handler_loop:
    inc dword [rounds]
    loop handler_loop
handler_return:
    ZCALL return_list
handler_end:
    jmp handler_end                     ; never reached: the frame restore goes back to main

section .data
; the variables first, at fixed data offsets from 0
entries:       dd 0
rounds:        dd 0
window:        dd 0
signal_buffer: times 20 dd 0
init_list:
    LibraryInit
    WindowOpen window, 0, 64, 32
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    SignalDefine 0, KIND_TIMER, 5, 0x77
    SignalHandlerSet handler, ZAVIK_CODE_SELECTOR
    SignalAck 0, 0, 1                   ; one entry of credit
    TimerStartMs 5, 60
    ListEnd
return_list:
    SignalAck ACK_RETURN, 1, 1          ; consume the signal, credit for the next one
    ListEnd
ZAVIK_END
