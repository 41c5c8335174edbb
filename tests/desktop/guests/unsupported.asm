; Runs an unsupported encoding (opcode 0x82) after a short count: the player ends at once.
bits 32
    jmp near start
    times 8 - ($ - $$) db 0x90
    db "KEME"
    dd 0
    dd 0x1000
    dd 0x1000
start:
    mov ecx, 100
count:
    dec ecx
    jnz count
    db 0x82, 0xC0, 0x01     ; add al, 1 through the 0x82 alias
    jmp $
