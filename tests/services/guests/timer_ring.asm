; timer_ring: a hundred timer signals through a signal buffer of eight doublewords, which
; rewinds every five. Each signal re-arms the timer for 20 ms with the next code, so that
; the signals run 0x1000, 0x1001, ... in order; after each one the guest works for about
; three ticks, so that the next one is already in the buffer whenever it looks again and
; the reading meets the end mark only now and then.
; With ack_as_read set (the default), what was read is acknowledged with each re-arming.
; Cleared, it is acknowledged only when the reading meets the end mark: the count of
; unacknowledged doublewords then reaches the buffer's full mark, the next expiry is
; dropped, and the timer, re-armed only by a signal, stays silent.
; After the hundredth signal it acknowledges the rest and waits for good.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

%define END_MARK 0
%define REWIND 0xFFFFFFFF
%define SIGNAL_BASE 0x1000
%define SIGNALS 100
%define WORK 7500                       ; two instructions each: three ticks of 5000

section .text
main:
    ZCALL init_list
    mov esi, signal_buffer              ; where the next doubleword is read
    xor edi, edi                        ; doublewords read and not yet acknowledged
wait_signal:
    mov [wait_consumed], edi
    xor edi, edi
    ZCALL wait_list
next:
    mov eax, [esi]
    cmp eax, END_MARK
    je wait_signal
    cmp eax, REWIND
    jne signal
    add edi, [esi + 4]                  ; the record counts as read, itself its length
    mov esi, signal_buffer
    inc dword [rewinds]
    jmp next
signal:
    add esi, 4
    inc edi
    mov ecx, [received]
    movzx edx, cl
    add edx, SIGNAL_BASE
    cmp eax, edx
    je in_order
    inc dword [out_of_order]
in_order:
    inc ecx
    mov [received], ecx
    cmp ecx, SIGNALS
    je done
    movzx edx, cl
    mov [rearm_code], edx
    mov dword [rearm_consumed], 0
    cmp dword [ack_as_read], 0
    je rearm
    mov [rearm_consumed], edi
    xor edi, edi
rearm:
    ZCALL rearm_list
    mov ecx, WORK
work:
    dec ecx
    jnz work
    jmp next
done:
    mov [done_consumed], edi
    ZCALL done_list
    jmp $

section .data
; the variables first, at fixed data offsets from 0
ack_as_read:   dd 1                     ; 0: acknowledge only at the end mark
received:      dd 0
out_of_order:  dd 0
rewinds:       dd 0
signal_buffer: times 8 + 4 dd 0         ; four spare doublewords for a rewind record
window:        dd 0                     ; a window, or the watchdog ends the program
init_list:
    LibraryInit
    SignalBufferInit 32, signal_buffer, END_MARK, REWIND
    SignalDefine 255, KIND_TIMER, 0, SIGNAL_BASE
    WindowOpen window, 0, 64, 32
    TimerStartMs 0, 20
    ListEnd
wait_list:
    dd CMD_SIGNAL_ACK, ACK_WAIT_SIGNAL
wait_consumed:
    dd 0, 0
    ListEnd
rearm_list:
    dd CMD_SIGNAL_ACK, 0
rearm_consumed:
    dd 0, 0
    dd CMD_TIMER_SET, TIMER_BASE | TIMER_ARM | TIMER_INTERVAL
rearm_code:
    dd 0, TIME_LOW(20), TIME_SECONDS(20), 0
    ListEnd
done_list:
    dd CMD_SIGNAL_ACK, ACK_WAIT_FOREVER
done_consumed:
    dd 0, 0
    ListEnd
ZAVIK_END
