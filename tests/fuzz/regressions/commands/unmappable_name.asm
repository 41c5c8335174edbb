; A module attached by a name holding 0x80, a byte the code page maps to no character.
%include "fuzz_steps.inc"
FUZZ_MEMORY
signal_buffer: times 20 dd 0
list:
    LibraryInit
    SignalBufferInit 64, signal_buffer, 0, 0xFFFFFFFF
    ModuleHandleMove MODULE_HANDLE(0), name_list
    ListEnd
name_list:
    ModuleName `dat\x80a.bin`
    ModuleOutcomeBase 0x20
    ModuleSubEnd
FUZZ_STEPS
    Dispatch list
