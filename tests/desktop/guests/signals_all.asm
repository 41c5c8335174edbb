; Opens a window and asks for every key event (down, press, up, double-byte presses) and
; every mouse event as signals equal to their codes, then idles; the "signal" toggle
; shows each signal in the log.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    jmp $

section .data
init_list:
    LibraryInit
    SignalBufferInit 1024, signal_buffer, 0, 0xFFFFFFFF
    SignalDefine 0x7FFF, KIND_KEY, 0, 0                    ; down, press and up codes
    SignalDefine 0x7FFF, KIND_KEY, 0xFFFF8000, 0xFFFF8000  ; double-byte presses (negative)
    SignalDefine 0x22, 0x200, 0x1010, 0x1010               ; mouse, code prefix 1
    WindowOpen window, 0, 160, 80
    ListEnd
window:        dd 0
signal_buffer: times 260 dd 0
ZAVIK_END
