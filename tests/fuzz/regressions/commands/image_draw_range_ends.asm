; An ImageDraw with position, size and skip at the ends of the 32-bit range.
%include "fuzz_steps.inc"
FUZZ_MEMORY
list:
    LibraryInit
    WindowOpen window, 0, 64, 32
    GraphicsBoxOpen 0, box, 1, 0x0C, 16, 16, 0, 0, window
    ImageDraw 4, box, 0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, -16, 15
    ListEnd
window: dd 0
box:    times GRAPHICSBOX_BYTES(16, 16, 1) db 0
FUZZ_STEPS
    Dispatch list
    Ticks 2
