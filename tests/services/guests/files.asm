; files: attaches NOTES.TXT by name (and a refused name), reads its size, maps its first
; 16 bytes for writing, flips the case of byte 6, writes it back, grows the file to 32
; bytes, then ends the program.
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL attach_list
    xor byte [mapped + 6], 0x20
    ZCALL finish_list
    jmp $

section .data
; the variables first, at fixed data offsets from 0
info:          times 4 dd 0xAAAAAAAA
mapped:        times 4 dd 0
signal_buffer: times 20 dd 0
attach_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    ModuleHandleMove MODULE_HANDLE(0), notes_sub
    ModuleHandleMove MODULE_HANDLE(1), refused_sub
    ModuleInfo MODULE_HANDLE(0), info
    ModuleMap MODULE_HANDLE(0), 16, mapped, 15, MAP_WRITE
    ListEnd
finish_list:
    ModuleUnmap 16, mapped
    ModuleResize MODULE_HANDLE(0), 32, 0x50
    AppExit
    ListEnd
notes_sub:
    ModuleOutcomeBase 0x40
    ModuleName "NOTES.TXT"
    ModuleSubEnd
    align 4, db 0
refused_sub:
    ModuleName "../NOTES.TXT"
    ModuleOutcomeBase 0x60
    ModuleSubEnd
    align 4, db 0
ZAVIK_END
