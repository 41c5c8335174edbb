; Waits in a jump to itself for ever.
bits 32
org 0
    jmp near start
    times 8 - ($ - $$) db 0x90
    db "KEME"
    dd 0
    dd 0x100, 0
start:
    mov ebx, 0x1234
    jmp $
