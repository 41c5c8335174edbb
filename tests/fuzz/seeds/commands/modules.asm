; A named file attached, resized, mapped, written and unmapped; a document opened.
%include "fuzz_steps.inc"
FUZZ_MEMORY
signal_buffer: times 20 dd 0
init_list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    WindowOpen window, 0, 64, 32
    ModuleHandleMove MODULE_HANDLE(0), name_list
    ModuleResize MODULE_HANDLE(0), 64, 0x40
    ModuleMap MODULE_HANDLE(0), 32, buffer, ZAVIK_DATA_SELECTOR, MAP_WRITE
    ModuleInfo MODULE_HANDLE(0), info
    ListEnd
unmap_list:
    ModuleUnmap 32, buffer
    ListEnd
open_list:
    ShellOpen "data", "bin"
    SystemListEnd
name_list:
    ModuleName "data.bin"
    ModuleOutcomeBase 0x20
    ModuleSubEnd
window: dd 0
info:   times 4 dd 0
buffer: times 8 dd 0
FUZZ_STEPS
    Dispatch init_list
    Ticks 1
    Dispatch unmap_list
    SystemDispatch open_list
    Ticks 1
