; A profile image that recurses without end: each level pushes EAX (a pattern) and a
; return address, until the stack guard stops it at the end of .bss. The last doubleword
; of .bss (0x1FFC) must stay 0.
bits 32
DATA_BASE equ 0x1000
        org 0
start:  jmp near entry
        times 8-($-$$) db 0x90
        db "KEME"
        db 0x5A, 0x76, 0x50, 0x01       ; the profile marker, version 1
        dd DATA_BASE + 0x1000           ; data size, first part: the stack's lower end 0x2000
        dd 0x1000                       ; the stack: ESP starts at 0x3000
        dd DATA_BASE
entry:  mov esi, DATA_BASE
        mov edi, esi
        mov ecx, 12
        cs rep movsb
        mov ebx, init_list
        call 0xC7:0
        mov eax, 0x5A5A5A5A
        call recurse
        jmp $

        times 0x100-($-$$) db 0x90
recurse:                                ; at 0x100
        push eax
        call recurse
        ret

        times DATA_BASE-($-$$) db 0
init_list:  dd 0x04, 0, 0
