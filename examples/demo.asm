; demo: Snake. Steer the snake to the red apples; each one makes it longer and faster.
;
;   arrow keys, the digit keys 8 4 2 6, or W A S D   steer
;   Space or P                                       pause and go on
;   Enter                                            a new game
;   Esc                                              quit
;
; The board is a text box of 8 x 16 pixel cells; one square of the board is two cells side
; by side, drawn by their background colour. A second text box holds the status lines, and
; a title box shows the score on the window's title bar. The guest timer moves the snake
; (150 ms a step at first); tones sound when it eats and when it crashes.
;
; The program is one loop: it builds a command list in `out_list` (drawing, tones, the
; timer) and ends it with a SignalAck that acknowledges the signals read so far and waits
; for the next one; after the far call it reads the new signals from the buffer and
; answers each one, which fills the next list.

%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

; ---- the board ------------------------------------------------------------------------
GRID_W          equ 24                      ; squares across
GRID_H          equ 15                      ; squares down
GRID_SQUARES    equ GRID_W * GRID_H
START_LENGTH    equ 4
START_ROW       equ 7

FIELD_X         equ 8                       ; content pixels of the board box
FIELD_Y         equ 8
FIELD_COLUMNS   equ GRID_W * 2
STATUS_Y        equ FIELD_Y + GRID_H * 16 + 12
STATUS_COLUMNS  equ FIELD_COLUMNS
TITLE_COLUMNS   equ 40
CONTENT_W       equ FIELD_X * 2 + FIELD_COLUMNS * 8
CONTENT_H       equ STATUS_Y + 2 * 16 + 8

COLOUR_BOARD    equ COLOUR_BLACK
COLOUR_BODY     equ COLOUR_DARK_GREEN
COLOUR_HEAD     equ COLOUR_GREEN
COLOUR_APPLE    equ COLOUR_RED
COLOUR_CRASH    equ COLOUR_WHITE
COLOUR_MESSAGE  equ COLOUR_YELLOW
COLOUR_HELP     equ COLOUR_LIGHT_GREY

; Directions, in the order of the virtual keys left, up, right, down.
DIR_LEFT        equ 0
DIR_UP          equ 1
DIR_RIGHT       equ 2
DIR_DOWN        equ 3
ACTION_PAUSE    equ 4

STATE_READY     equ 0                       ; drawn, waiting for the first direction
STATE_PLAYING   equ 1
STATE_PAUSED    equ 2
STATE_OVER      equ 3

; Step time: 150 ms, 3 ms less for every apple, never below 75 ms.
STEP_MS         equ 150
STEP_MS_FASTEST equ 75
STEP_MS_GAIN    equ 3

; ---- signals --------------------------------------------------------------------------
END_MARK        equ 0
REWIND          equ 0xFFFFFFFF
TIMER_CODE      equ 0x77
SIG_TICK        equ 0x01
SIG_ARROW       equ 0x10                    ; + 0..3: cursor keys left, up, right, down
SIG_DIGIT       equ 0x20                    ; + 0..3: digit keys 4, 6, 8, 2 (the "arrow" toggle)
SIG_ENTER       equ 0x30
SIG_ESCAPE      equ 0x31
SIG_CHAR        equ 0x100                   ; + the typed character, 0x20..0x7E
SIGNAL_BYTES    equ 1024

OUT_DWORDS      equ 1024                    ; room of the command list being built
OUT_RESERVE     equ 64                      ; flushed early when less than this is left

; ==== code ===============================================================================
section .text

main:
    ZCALL init_list
    call new_game
.loop:
    call wait_for_signals
    call read_signals
    jmp .loop

; ---- the command list being built -------------------------------------------------------

; emit: appends EAX to the list.
emit:
    push edi
    mov edi, [out_ptr]
    stosd
    mov [out_ptr], edi
    pop edi
    ret

; emit_copy: appends the ECX bytes (a multiple of 4) of ready-made commands at ESI.
emit_copy:
    push ecx
    call make_room
    pop ecx
.next:
    lodsd
    call emit
    sub ecx, 4
    jnz .next
    ret

; make_room: runs the list built so far when little room is left.
make_room:
    cmp dword [out_ptr], out_list + 4 * (OUT_DWORDS - OUT_RESERVE)
    jb .done
    call flush
.done:
    ret

; flush: ends the list, runs it and starts a new one.
flush:
    mov eax, CMD_LIST_END
    call emit
    ZCALL out_list
    mov dword [out_ptr], out_list
    ret

; wait_for_signals: acknowledges what was read and waits for the next signal.
wait_for_signals:
    mov eax, CMD_SIGNAL_ACK
    call emit
    mov eax, ACK_WAIT_SIGNAL
    call emit
    mov eax, [consumed]
    call emit
    mov eax, 0                              ; no handler credit
    call emit
    mov dword [consumed], 0
    jmp flush

; emit_square: EAX = square index, EDX = colour. One PutString of two blank cells.
emit_square:
    push edx
    push eax
    call make_room
    mov eax, CMD_PUT_STRING
    call emit
    mov eax, PUT_BACKGROUND                 ; 32-bit codes in the list, our background
    call emit
    pop eax
    xor edx, edx
    mov ecx, GRID_W
    div ecx                                 ; EAX = row, EDX = column
    push eax
    lea eax, [edx + edx]
    call emit                               ; column of the left cell
    pop eax
    call emit                               ; row
    mov eax, field_box
    call emit
    mov eax, COLOUR_WHITE                   ; foreground (no character is drawn)
    call emit
    pop eax
    call emit                               ; background
    mov eax, 2                              ; length
    call emit
    xor eax, eax                            ; two blank cells
    call emit
    call emit
    ret

; emit_status: ESI = a STATUS_COLUMNS-character line, EDX = status row, EAX = colour.
emit_status:
    push eax
    push edx
    call make_room
    mov eax, CMD_PUT_STRING
    call emit
    mov eax, PUT_ELSEWHERE | PUT_BYTES | PUT_BACKGROUND
    call emit
    xor eax, eax                            ; column
    call emit
    pop eax                                 ; row
    call emit
    mov eax, status_box
    call emit
    pop eax                                 ; foreground
    call emit
    mov eax, COLOUR_BOARD                   ; background
    call emit
    xor eax, eax                            ; code base
    call emit
    mov eax, STATUS_COLUMNS
    call emit
    mov eax, esi
    call emit
    mov eax, ZAVIK_DATA_SELECTOR
    call emit
    ret

; show_message: ESI = a status line for the first row.
show_message:
    xor edx, edx
    mov eax, COLOUR_MESSAGE
    jmp emit_status

; emit_tone: EAX = period (0: silence).
emit_tone:
    push eax
    call make_room
    mov eax, CMD_SOUND_TRACK_TONE
    call emit
    xor eax, eax
    call emit
    pop eax
    jmp emit

; rearm_timer: the next step, [step_ms] from now. (Counting from the last due time would
; make a late program catch up with a burst of steps.)
rearm_timer:
    call make_room
    mov eax, CMD_TIMER_SET
    call emit
    mov eax, TIMER_BASE | TIMER_ARM | TIMER_INTERVAL
    call emit
    mov eax, TIMER_CODE
    call emit
    mov eax, [step_ms]                      ; fraction in 1/1024 s, rounded, in the top bits
    imul eax, eax, 1024
    add eax, 500
    xor edx, edx
    mov ecx, 1000
    div ecx
    shl eax, 22
    call emit
    xor eax, eax                            ; whole seconds
    call emit
    call emit                               ; high doubleword
    ret

; ---- signals ----------------------------------------------------------------------------

; read_signals: answers every signal from the read position up to the end mark. A rewind
; record (REWIND, its length in doublewords) sends the reading back to the buffer's start.
read_signals:
    push esi
    mov esi, [read_pos]
.next:
    mov eax, [esi]
    cmp eax, END_MARK
    je .done
    cmp eax, REWIND
    jne .signal
    mov eax, [esi + 4]
    add [consumed], eax
    mov esi, signal_buffer
    jmp .next
.signal:
    add esi, 4
    inc dword [consumed]
    mov [read_pos], esi
    call on_signal
    mov esi, [read_pos]
    jmp .next
.done:
    mov [read_pos], esi
    pop esi
    ret

; on_signal: EAX = signal value.
on_signal:
    cmp eax, SIG_TICK
    je on_tick
    cmp eax, SIG_ENTER
    je new_game
    cmp eax, SIG_ESCAPE
    je on_escape
    mov ecx, eax
    sub ecx, SIG_ARROW
    cmp ecx, 3
    jbe on_direction                        ; cursor keys come in direction order
    mov ecx, eax
    sub ecx, SIG_DIGIT
    cmp ecx, 3
    ja .character
    movzx ecx, byte [digit_directions + ecx]
    jmp on_direction
.character:
    sub eax, SIG_CHAR
    cmp eax, 0x7F
    jae .done
    mov esi, key_actions
.find:
    mov cl, [esi]
    test cl, cl
    jz .done
    cmp cl, al
    je .found
    add esi, 2
    jmp .find
.found:
    movzx ecx, byte [esi + 1]
    cmp ecx, ACTION_PAUSE
    je on_pause
    jmp on_direction
.done:
    ret

; on_direction: ECX = direction. Starts a waiting game and queues up to two turns, so that
; two quick presses between steps both count; a turn back onto the snake is ignored.
on_direction:
    mov eax, [state]
    cmp eax, STATE_OVER
    je .done
    cmp eax, STATE_PLAYING
    je .queue
    push ecx                                ; ready or paused: go
    mov dword [state], STATE_PLAYING
    mov esi, msg_playing
    call show_message
    pop ecx
.queue:
    mov edx, [turn_count]
    mov eax, [direction]
    test edx, edx
    jz .compare
    movzx eax, byte [turns + edx - 1]
.compare:
    cmp ecx, eax
    je .done
    xor eax, 2                              ; the opposite direction
    cmp ecx, eax
    je .done
    cmp edx, 2
    jae .done
    mov [turns + edx], cl
    inc dword [turn_count]
.done:
    ret

on_pause:
    mov eax, [state]
    cmp eax, STATE_PLAYING
    je .pause
    cmp eax, STATE_PAUSED
    jne .done
    mov dword [state], STATE_PLAYING
    mov esi, msg_playing
    jmp show_message
.pause:
    mov dword [state], STATE_PAUSED
    mov esi, msg_paused
    jmp show_message
.done:
    ret

; on_escape: ends the program. With the console shown the player keeps it running, and the
; status line says how to leave.
on_escape:
    call make_room
    mov eax, CMD_APP_EXIT
    call emit
    call flush
    mov esi, msg_console
    jmp show_message

; on_tick: the timer's signal: arm it again, play the tune on, move the snake.
on_tick:
    inc dword [ticks]
    call rearm_timer
    call tune_step
    cmp dword [state], STATE_PLAYING
    jne .done
    call step
.done:
    ret

; ---- tunes ----------------------------------------------------------------------------

; play_tune: ESI = a tune: pairs of (period, steps), ended by a pair with 0 steps.
play_tune:
    mov [tune], esi
    mov eax, [esi]
    mov [tune_left], dword 0
    mov ecx, [esi + 4]
    test ecx, ecx
    jz .silence
    mov [tune_left], ecx
    jmp emit_tone
.silence:
    mov dword [tune], 0
    xor eax, eax
    jmp emit_tone

; tune_step: counts the current note down and goes on to the next one.
tune_step:
    cmp dword [tune], 0
    je .done
    dec dword [tune_left]
    jnz .done
    mov esi, [tune]
    add esi, 8
    jmp play_tune
.done:
    ret

; ---- the game -------------------------------------------------------------------------

; new_game: clears the board and lays out a new snake and apple.
new_game:
    push esi
    push edi
    mov edi, grid                           ; nothing occupied
    mov ecx, GRID_SQUARES
    xor eax, eax
    rep stosb
    mov esi, field_open                     ; a fresh board box: all cells black again
    mov ecx, field_open_end - field_open
    call emit_copy
    mov dword [tail], 0                     ; the snake, tail first
    mov dword [head], START_LENGTH - 1
    mov dword [length], START_LENGTH
    xor esi, esi
.lay:
    lea eax, [START_ROW * GRID_W + 3 + esi]
    mov [body + 4 * esi], eax
    mov byte [grid + eax], 1
    mov edx, COLOUR_BODY
    cmp esi, START_LENGTH - 1
    jne .draw
    mov edx, COLOUR_HEAD
.draw:
    call emit_square
    inc esi
    cmp esi, START_LENGTH
    jb .lay
    mov dword [direction], DIR_RIGHT
    mov dword [turn_count], 0
    mov dword [score], 0
    mov dword [step_ms], STEP_MS
    mov dword [state], STATE_READY
    mov esi, tune_none
    call play_tune
    call place_apple
    call show_score
    mov esi, msg_ready
    call show_message
    pop edi
    pop esi
    ret

; step: moves the snake one square.
step:
    push esi
    push edi
    mov ecx, [turn_count]                   ; the next queued turn
    test ecx, ecx
    jz .move
    movzx eax, byte [turns]
    mov [direction], eax
    mov al, [turns + 1]
    mov [turns], al
    dec dword [turn_count]
.move:
    mov eax, [head]
    mov eax, [body + 4 * eax]
    xor edx, edx
    mov ecx, GRID_W
    div ecx                                 ; EAX = row, EDX = column
    mov ecx, [direction]
    movsx esi, byte [step_x + ecx]
    add edx, esi
    movsx esi, byte [step_y + ecx]
    add eax, esi
    cmp edx, GRID_W                         ; unsigned: -1 is out as well
    jae .crash
    cmp eax, GRID_H
    jae .crash
    imul eax, eax, GRID_W
    add eax, edx
    mov edi, eax                            ; EDI = the new head square
    cmp byte [grid + edi], 0
    je .free
    cmp edi, [apple]                        ; the tail square is left just now, unless
    je .crash                               ; the snake grows
    mov eax, [tail]
    cmp edi, [body + 4 * eax]
    jne .crash
.free:
    cmp edi, [apple]
    je .grow
    mov eax, [tail]                         ; the tail moves on
    mov eax, [body + 4 * eax]
    mov byte [grid + eax], 0
    mov edx, COLOUR_BOARD
    call emit_square
    mov eax, [tail]
    inc eax
    cmp eax, GRID_SQUARES
    jb .tail_ok
    xor eax, eax
.tail_ok:
    mov [tail], eax
    jmp .advance
.grow:
    inc dword [length]
.advance:
    mov eax, [head]                         ; the old head becomes body
    mov eax, [body + 4 * eax]
    mov edx, COLOUR_BODY
    call emit_square
    mov eax, [head]
    inc eax
    cmp eax, GRID_SQUARES
    jb .head_ok
    xor eax, eax
.head_ok:
    mov [head], eax
    mov [body + 4 * eax], edi
    mov byte [grid + edi], 1
    mov eax, edi
    mov edx, COLOUR_HEAD
    call emit_square
    cmp edi, [apple]
    jne .done
    call ate_apple
    jmp .done
.crash:
    mov dword [state], STATE_OVER
    mov eax, [head]
    mov eax, [body + 4 * eax]
    mov edx, COLOUR_CRASH
    call emit_square
    mov esi, tune_crash
    call play_tune
    mov esi, msg_over
    call show_message
.done:
    pop edi
    pop esi
    ret

; ate_apple: scores, speeds up, beeps and lays the next apple.
ate_apple:
    inc dword [score]
    mov eax, [score]
    cmp eax, [best]
    jbe .scored
    mov [best], eax
.scored:
    mov eax, [step_ms]
    sub eax, STEP_MS_GAIN
    cmp eax, STEP_MS_FASTEST
    jge .speed
    mov eax, STEP_MS_FASTEST
.speed:
    mov [step_ms], eax
    call show_score
    mov esi, tune_apple
    call play_tune
    call place_apple
    cmp dword [apple], -1
    jne .done
    mov dword [state], STATE_OVER           ; no square left: the board is full
    mov esi, tune_win
    call play_tune
    mov esi, msg_won
    jmp show_message
.done:
    ret

; place_apple: a free square picked by the player's random numbers (mixed with the steps
; of time so far, so that each game differs), or -1 when the board is full.
place_apple:
    push esi
    ZCALL random_list
    mov eax, [ticks]
    imul eax, eax, 0x9E3779B1
    xor eax, [random_value]
    xor edx, edx
    mov ecx, GRID_SQUARES
    div ecx
    mov eax, edx                            ; EAX = the first square to try
    mov esi, GRID_SQUARES
.try:
    cmp byte [grid + eax], 0
    je .found
    inc eax
    cmp eax, GRID_SQUARES
    jb .next
    xor eax, eax
.next:
    dec esi
    jnz .try
    mov dword [apple], -1
    pop esi
    ret
.found:
    mov [apple], eax
    mov edx, COLOUR_APPLE
    call emit_square
    pop esi
    ret

; show_score: writes the score and the best score into the title.
show_score:
    push esi
    push edi
    mov eax, [score]
    mov edi, title_score + 4
    call put_number
    mov eax, [best]
    mov edi, title_best + 4
    call put_number
    mov esi, title_put
    mov ecx, title_put_end - title_put
    call emit_copy
    pop edi
    pop esi
    ret

; put_number: EAX as four right-aligned decimal digits ending before EDI.
put_number:
    mov ecx, 4
    mov ebx, 10
.digit:
    xor edx, edx
    div ebx
    add dl, '0'
    dec edi
    mov [edi], dl
    dec ecx
    test eax, eax
    jnz .digit
.pad:
    test ecx, ecx
    jz .done
    dec edi
    mov byte [edi], ' '
    dec ecx
    jmp .pad
.done:
    ret

; ==== data ===============================================================================
section .data

init_list:
    LibraryInit
    SignalBufferInit SIGNAL_BYTES, signal_buffer, END_MARK, REWIND
    SignalDefine 3, KIND_KEY, KEY_DOWN_FLAG | VK_LEFT, SIG_ARROW
    SignalDefine 3, KIND_KEY, KEY_ARROW_LEFT, SIG_DIGIT   ; also switches the "arrow" toggle on
    SignalDefine 0, KIND_KEY, KEY_DOWN_FLAG | KEY_ENTER, SIG_ENTER
    SignalDefine 0, KIND_KEY, KEY_DOWN_FLAG | VK_ESCAPE, SIG_ESCAPE
    SignalDefine 0x7E - 0x20, KIND_KEY, 0x20, SIG_CHAR + 0x20
    SignalDefine 0, KIND_TIMER, TIMER_CODE, SIG_TICK
    WindowOpen window, 0, CONTENT_W, CONTENT_H
    TextboxOpen TEXTBOX_TITLE, title_box, COLOUR_BLACK, TITLE_COLUMNS, 1, 0, 0, window, MODE_FONTCODE, 0x20
    TextboxOpen TEXTBOX_FRAMED, status_box, COLOUR_BOARD, STATUS_COLUMNS, 2, FIELD_X, STATUS_Y, window, MODE_FONTCODE, 0x20
    PutStringAt PUT_BYTES | PUT_BACKGROUND, 0, 1, status_box, COLOUR_HELP, COLOUR_BOARD, STATUS_COLUMNS, msg_help, ZAVIK_DATA_SELECTOR
    SoundTrackOpen
    TimerStartMs TIMER_CODE, STEP_MS
    ListEnd

; The board box, copied into the list at every new game.
field_open:
    TextboxOpen TEXTBOX_FRAMED, field_box, COLOUR_BOARD, FIELD_COLUMNS, GRID_H, FIELD_X, FIELD_Y, window, MODE_BYTES, 0
field_open_end:

; The title, copied into the list whenever the score changes.
title_put:
    PutStringAt PUT_BYTES, 0, 0, title_box, COLOUR_WHITE, 0, TITLE_COLUMNS, title_text, ZAVIK_DATA_SELECTOR
title_put_end:

random_list:
    RandomGet random_value
    ListEnd

title_text:
    db "ZAVIK Snake    Score "
title_score:
    db "   0    Best "
title_best:
    db "   0"
    times TITLE_COLUMNS - ($ - title_text) db ' '

; Status lines, STATUS_COLUMNS characters each.
%macro STATUS_LINE 2
%1:
    db %2
    times STATUS_COLUMNS - ($ - %1) db ' '
%endmacro
STATUS_LINE msg_ready,   "  Press an arrow key (or 8 4 2 6) to start."
STATUS_LINE msg_playing, "  Eat the red apples! Space pauses."
STATUS_LINE msg_paused,  "  Paused. Space or an arrow key goes on."
STATUS_LINE msg_over,    "  Game over! Press Enter to play again."
STATUS_LINE msg_won,     "  The board is full: you win! Enter: again."
STATUS_LINE msg_console, "  The console is open: close it to quit."
STATUS_LINE msg_help,    "  Arrows/8426/WASD steer  Space pause  Esc quit"

; Direction of the digit keys 4, 6, 8, 2 (signals SIG_DIGIT + 0..3).
digit_directions: db DIR_LEFT, DIR_RIGHT, DIR_UP, DIR_DOWN
; Typed characters and what they do (ended by 0).
key_actions:
    db 'a', DIR_LEFT, 'A', DIR_LEFT, '4', DIR_LEFT
    db 'w', DIR_UP, 'W', DIR_UP, '8', DIR_UP
    db 'd', DIR_RIGHT, 'D', DIR_RIGHT, '6', DIR_RIGHT
    db 's', DIR_DOWN, 'S', DIR_DOWN, '2', DIR_DOWN
    db ' ', ACTION_PAUSE, 'p', ACTION_PAUSE, 'P', ACTION_PAUSE
    db 0
; Square steps of the directions left, up, right, down.
step_x: db -1, 0, 1, 0
step_y: db 0, -1, 0, 1

; Tunes: (period, steps) pairs; a pair with 0 steps ends the tune in silence.
align 4
tune_none:  dd 0, 0
tune_apple: dd TONE(1047), 1, 0, 0
tune_crash: dd TONE(392), 2, TONE(262), 3, 0, 0
tune_win:   dd TONE(523), 1, TONE(659), 1, TONE(784), 1, TONE(1047), 3, 0, 0

out_ptr:    dd out_list
read_pos:   dd signal_buffer
apple:      dd -1

section .bss
alignb 4
window:         resd 1
title_box:      resb TEXTBOX_BYTES(TITLE_COLUMNS, 1)
status_box:     resb TEXTBOX_BYTES(STATUS_COLUMNS, 2)
field_box:      resb TEXTBOX_BYTES(FIELD_COLUMNS, GRID_H)
signal_buffer:  resb SIGNAL_BYTES + 16      ; a rewind record may end just past the buffer
out_list:       resd OUT_DWORDS
consumed:       resd 1                      ; doublewords read since the last SignalAck
ticks:          resd 1                      ; timer signals so far
state:          resd 1
direction:      resd 1                      ; of the last step
turns:          resd 1                      ; queued turns (bytes), up to two
turn_count:     resd 1
body:           resd GRID_SQUARES           ; squares of the snake, a ring from tail to head
head:           resd 1                      ; ring index of the head
tail:           resd 1                      ; ring index of the tail
length:         resd 1
score:          resd 1
best:           resd 1
step_ms:        resd 1
tune:           resd 1                      ; the note playing, 0 when none
tune_left:      resd 1                      ; steps left of that note
grid:           resb GRID_SQUARES           ; 1 where the snake is

ZAVIK_END
