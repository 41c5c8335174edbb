; Exercises the SDK's layout and command encodings against the player. The same three
; letters go into the four rows of a text box through the four string forms of PutString;
; a RandomGet slot is named by a label; the timer is armed for 300 ms with TimerStartMs,
; and the wait for its signal ends the run. Then the registers report what was found:
;   EAX  the last doubleword of .data, read back from data memory (0x55667788)
;   ECX  the first doubleword of .bss (0: zero-filled)
;   EDX  the random value the player wrote into the list
;   EDI  ESP at the entry label (the top of data memory)
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x800, 0x100

section .text
main:
    mov edi, esp
    ZCALL init_list
    ZCALL wait_list
    mov eax, [pattern_last]
    mov ecx, [bss_first]
    mov edx, [random_value]
    jmp $

section .data
text_box:      times TEXTBOX_BYTES(4, 4) db 0     ; at data offset 0
window:        dd 0
signal_buffer: times 16 + 4 dd 0
letters:       db "ABC", 0
words:         dw 'A', 'B', 'C', 0

init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, -1
    SignalDefine 0, KIND_TIMER, 0x33, 7
    WindowOpen window, 0, 64, 48
    TextboxOpen TEXTBOX_FRAMED, text_box, COLOUR_BLACK, 4, 4, 0, 0, window, MODE_BYTES, 0x20
    PutBytes 0, 0, text_box, COLOUR_WHITE, COLOUR_BLUE, "ABC"
    PutStringAt PUT_BYTES | PUT_BACKGROUND, 0, 1, text_box, COLOUR_WHITE, COLOUR_BLUE, 3, letters, ZAVIK_DATA_SELECTOR
    PutString PUT_BACKGROUND, 0, 2, text_box, COLOUR_WHITE, COLOUR_BLUE, 0, 3
    dd 'A', 'B', 'C'
    PutString PUT_WORDS | PUT_BACKGROUND, 0, 3, text_box, COLOUR_WHITE, COLOUR_BLUE, 0, 3, words, ZAVIK_DATA_SELECTOR
    RandomGet random_value
    TimerStartMs 0x33, 300
    ListEnd
wait_list:
    SignalAck ACK_WAIT_SIGNAL, 0, 0
    ListEnd
pattern_last:  dd 0x55667788

section .bss
bss_first:     resd 4
ZAVIK_END
