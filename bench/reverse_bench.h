// The cost of going back under gdb: zavik-run --gdb on the heap soak guest, stopped after many
// instructions, and a run of reverse single steps (bs) sent over the socket as gdb sends
// them; each step loads the last state before its target and runs forward to it.
#pragma once

namespace zavik::bench {

// Prints "RESULT reverse_step ms_per_step=... instructions=... steps=...".
void PrintReverseStepResult(int steps);

}  // namespace zavik::bench
