; x87_ticks: float work over some 130 ticks. 64 chunks of 500 rounds; each round moves x
; on by sin(sqrt(x)) + 1/x (halved when it passes 1000) and adds atan(cos(x / 1000)) to a
; sum in memory, each round under the next of four rounding controls (FLDCW). Each chunk
; then examines x (FXAM), takes a partial remainder (FPREM), keeps FIST(x * 1000) and the
; status words in memory, and writes that integer in hex to the debug output (port 0xE9),
; a line each. Then AppExit, with x still on the stack and rounding upwards.
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

%define CHUNKS 64
%define ROUNDS 500

section .text
main:
    ZCALL init_list
    finit
    fld1                                ; x
    xor ebp, ebp                        ; the chunk
chunk:
    mov ecx, ROUNDS
round:
    mov eax, ecx
    and eax, 3
    fldcw [controls + eax * 2]
    fld st0
    fsqrt
    fsin
    faddp st1, st0                      ; x += sin(sqrt(x))
    fld1
    fdiv st0, st1
    faddp st1, st0                      ; x += 1 / x
    fld st0
    fmul dword [milli]
    fcos
    fld1
    fpatan                              ; atan(cos(x / 1000) / 1)
    fadd qword [sum]
    fstp qword [sum]
    fcom dword [limit]
    fnstsw ax
    sahf
    jb .small
    fmul dword [half]
.small:
    dec ecx
    jnz round

    fld st0
    fxam
    fnstsw ax
    fstp st0
    mov [examined + ebp * 2], ax
    fld st0
    fld qword [sum]
    fxch st1
    fprem                               ; x rem sum
    fnstsw ax
    mov [remainders + ebp * 2], ax
    fstp qword [remainder]
    fstp st0
    fld st0
    fmul dword [thousand]
    fistp dword [values + ebp * 4]
    mov edx, [values + ebp * 4]
    call print_hex
    inc ebp
    cmp ebp, CHUNKS
    jne chunk
    ZCALL exit_list
    jmp $

; EDX in eight hex digits and a line end to port 0xE9.
print_hex:
    mov ecx, 8
.digit:
    rol edx, 4
    mov eax, edx
    and eax, 15
    mov al, [digits + eax]
    out 0xE9, al
    dec ecx
    jnz .digit
    mov al, 10
    out 0xE9, al
    ret

section .data
controls:   dw 0x077F, 0x0B7F, 0x0F7F, 0x037F   ; down, up, toward zero, nearest
milli:      dd 0.001
limit:      dd 1000.0
half:       dd 0.5
thousand:   dd 1000.0
digits:     db "0123456789ABCDEF"
window:     dd 0
init_list:
    LibraryInit
    WindowOpen window, 0, 64, 32        ; a window, or the watchdog ends the program
    ListEnd
exit_list:
    AppExit
    ListEnd
    align 8, db 0
sum:        dq 0.0
remainder:  dq 0.0

section .bss
values:     resd CHUNKS
examined:   resw CHUNKS
remainders: resw CHUNKS
ZAVIK_END
