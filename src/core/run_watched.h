// Instructions run one at a time with a watcher called before and after each: what a
// trace of every instruction needs, without a call of Cpu::Run for each one. Each
// instruction runs as Cpu::Run(1) would run it, through the loop that fetches and
// dispatches it from its bytes, with the same bookkeeping (the trace ring, the count,
// prefixes, the watched ranges, the stop conditions).
#pragma once

#include <cstdint>

#include "core/cpu.h"

namespace zavik {

class InstructionWatch {
 public:
  virtual ~InstructionWatch() = default;
  virtual void Before() = 0;
  // After the instruction; false ends the run before the next one.
  virtual bool After() = 0;
};

struct WatchedRun {
  int64_t ran = 0;                    // instructions run (each between Before and After)
  LoopExit exit = LoopExit::Budget;  // how the last one left the loop
};

// Runs up to `budget` instructions while the code marks are unarmed: it ends after an
// instruction that leaves the loop (exit is not Budget), when the watcher says so, or
// when the code marks are armed (from then on Cpu::Run's marked loop is due). Nothing
// runs while they are armed.
WatchedRun RunWatched(Cpu& m, int64_t budget, InstructionWatch& watch);

}  // namespace zavik
