; Counts down 20000 twice-instruction iterations (several ticks of the budget), then stops
; at a breakpoint: the console shows itself, paused in step mode.
bits 32
    jmp near start
    times 8 - ($ - $$) db 0x90
    db "KEME"
    dd 0
    dd 0x1000               ; data size, first part
    dd 0x1000               ; data size, second part
start:
    mov ecx, 20000
count:
    dec ecx
    jnz count
    int3
    jmp $
