; Opens a window and records every key event in its signal buffer, at data offset 0:
; key down of vk as 0x10000 + vk, the press of a typed character c as 0x20000 + c, key up
; of vk as 0x30000 + vk.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL init_list
    jmp $

section .data
signal_buffer: times 64 + 4 dd 0            ; 256 bytes, and room for a rewind record's end
init_list:
    LibraryInit
    SignalBufferInit 256, signal_buffer, 0, 0xFFFFFFFF
    SignalDefine 0xFFF, KIND_KEY, KEY_DOWN_FLAG, 0x10000
    SignalDefine 0xFF, KIND_KEY, 0, 0x20000
    SignalDefine 0xFFF, KIND_KEY, KEY_UP_FLAG, 0x30000
    WindowOpen window, 0, 64, 32
    ListEnd
window: dd 0
ZAVIK_END
