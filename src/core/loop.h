// The execution loop: the periodic tick and the bare instruction loop it runs.
#pragma once

#include <cstdint>

namespace zavik {

struct Player;

// The Timer1 handler: guest timer, signal delivery, wait check, resumption, pause,
// up to TickBudget instructions, caption, watchdog.
void RunTick(Player& p);

// Why RunInstructions stopped.
enum class LoopExit { Budget, Paused, Resume, EndTick, LeftLoop };

// Step 6 of the tick: runs up to `budget` instructions with all per-instruction
// bookkeeping (trace ring, count, prefixes, single step). Also used directly by long runs
// in tests and the benchmark, which have no 20 ms pacing and no watchdog.
LoopExit RunInstructions(Player& p, int64_t budget);

}  // namespace zavik
