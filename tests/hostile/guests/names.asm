; Attaches files by name, each with its own outcome base, and exits: the outcome signals
; land in the signal buffer at data offset 0 (see the test).
%define ZAVIK_LEGACY                      ; the legacy layout and rules, which the tests check
%include "zavik.inc"
ZAVIK_APP main, 0x1000, 0

section .text
main:
    ZCALL list
    jmp $

section .data
signal_buffer: times 16 + 4 dd 0
list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    WindowOpen window, 0, 64, 32
    ModuleHandleMove MODULE_HANDLE(0), plain
    ModuleHandleMove MODULE_HANDLE(1), with_0x80
    ModuleHandleMove MODULE_HANDLE(2), with_del
    ModuleHandleMove MODULE_HANDLE(3), lone_lead
    ModuleHandleMove MODULE_HANDLE(4), fifo
    AppExit
    ListEnd
plain:
    ModuleName "data.bin"
    ModuleOutcomeBase 0x10
    ModuleSubEnd
with_0x80:
    ModuleName `dat\x80a.bin`
    ModuleOutcomeBase 0x20
    ModuleSubEnd
with_del:
    ModuleName `dat\x7Fa.bin`
    ModuleOutcomeBase 0x30
    ModuleSubEnd
lone_lead:
    ModuleName `data.bin\x83`
    ModuleOutcomeBase 0x40
    ModuleSubEnd
fifo:
    ModuleName "pipe.dat"
    ModuleOutcomeBase 0x50
    ModuleSubEnd
window: dd 0
ZAVIK_END
