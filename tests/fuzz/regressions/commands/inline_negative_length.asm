; A PutString with an inline string of negative length right after LibraryInit: the list's
; cursor would move back onto the same command for ever.
%include "fuzz_steps.inc"
FUZZ_MEMORY
list:
    LibraryInit
    dd CMD_PUT_STRING, 0, 0, 0, 0, 0, 0, -8
    ListEnd
FUZZ_STEPS
    Dispatch list
    Ticks 2
