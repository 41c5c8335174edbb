; handler: a main loop counts in ESI; the signal handler clobbers registers, counts its
; entries and returns through SignalAck with the return option, giving credit again.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    xor esi, esi
    mov edi, 0x12345678
count:
    inc esi
    mov [counter], esi
    mov [saved_edi], edi
    jmp count

handler:
    inc dword [entries]
    mov eax, [signal_buffer]
    mov [last_signal], eax
    mov esi, 0xDEAD0000
    mov edi, 0
    ZCALL return_list
    jmp $                               ; never reached: the frame restore continues in main

section .data
; the variables first, at fixed data offsets from 0
counter:       dd 0
saved_edi:     dd 0
entries:       dd 0
last_signal:   dd 0
signal_buffer: times 20 dd 0
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    SignalDefine 0x7E, KIND_KEY, 0, 0x100
    SignalHandlerSet handler, ZAVIK_CODE_SELECTOR
    SignalAck 0, 0, 1                   ; one entry of credit
    ListEnd
return_list:
    SignalAck ACK_RETURN, 1, 1          ; consume the signal, credit for the next one
    ListEnd
ZAVIK_END
