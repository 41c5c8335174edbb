; A profile image (marker "ZvP" 1, data base 0x1000) that writes a line to the debug
; output port 0xE9 a byte at a time, by both forms of OUT, and ends with AppExit.
bits 32
DATA_BASE equ 0x1000
        org 0
start:  jmp near entry
        times 8-($-$$) db 0x90
        db "KEME"
        db 0x5A, 0x76, 0x50, 0x01       ; the profile marker, version 1
        dd DATA_BASE + 0x1000           ; data size, first part: up to the end of .bss
        dd 0x1000                       ; data size, second part: the stack
        dd DATA_BASE                    ; the descriptor: the data base
entry:  mov esi, DATA_BASE              ; the data image, to the same address
        mov edi, esi
        mov ecx, data_size
        cs rep movsb
        mov ebx, init_list
        call 0xC7:0
        mov esi, message
        mov dx, 0xE9
.next:  lodsb
        test al, al
        jz .done
        cmp al, ','
        je .by_dx
        out 0xE9, al
        jmp .next
.by_dx: out dx, al
        jmp .next
.done:  mov ebx, exit_list
        call 0xC7:0
        jmp $

        times DATA_BASE-($-$$) db 0
data_start:
init_list:  dd 0x04, 0, 0               ; LibraryInit, end
exit_list:  dd 0x08, 0                  ; AppExit, end
message:    db "hello, profile", 10, 0
data_size equ $ - data_start
