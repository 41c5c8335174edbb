; Runs an encoding the player refuses (IMUL of the accumulator, 0xF7 /5): the desktop
; shows its box inside the first tick, and waits there for the user.
bits 32
    jmp near start
    times 8 - ($ - $$) db 0x90
    db "KEME"
    dd 0
    dd 0x1000
    dd 0x1000
start:
    mov eax, 3
    imul ecx                ; F7 E9
    jmp $
