; Writes through CS (a write-protection fault), then, once "emu" is on again, executes an
; undefined opcode. A raw image without the SDK's start-up, so every count is plain.
bits 32
org 0
    jmp near start              ; 0x00
    times 8 - ($ - $$) db 0x90
    db "KEME"                   ; 0x08
    dd 0
    dd 0x1000, 0                ; data size
start:                          ; 0x18
    mov eax, 0x11223344         ; 0x18
    mov [cs:0x40], al           ; 0x1D: 2E A2 40 00 00 00
    db 0xD6                     ; 0x23: undefined
    jmp $                       ; 0x24
