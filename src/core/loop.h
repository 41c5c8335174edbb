// The execution loop: the bare instruction loop that the tick (tick.h) runs.
#pragma once

#include <cstdint>

namespace zavik {

struct Player;

// Why RunInstructions stopped.
enum class LoopExit { Budget, Paused, Resume, EndTick, LeftLoop };

// Step 6 of the tick: runs up to `budget` instructions with all per-instruction
// bookkeeping (trace ring, count, prefixes, single step, breakpoints). Also used directly
// by long runs in tests and the benchmark, which have no 20 ms pacing and no watchdog.
LoopExit RunInstructions(Player& p, int64_t budget);

}  // namespace zavik
