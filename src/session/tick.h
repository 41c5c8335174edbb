// The periodic tick above the core: the guest timer, signal delivery, the wait, the
// resumption of a waiting command list, the instructions, the caption and the watchdog.
#pragma once

namespace zavik {

struct System;

// Watches each instruction the tick runs (zavik-run's trace and its debugger's step): while
// one is set on the system, the tick runs its instructions one at a time between the two
// calls, which is slower; unset, the tick runs as it always does.
class InstructionObserver {
 public:
  virtual ~InstructionObserver() = default;
  virtual void Before(const System& p) = 0;
  virtual void After(const System& p) = 0;
};

// The Timer1 handler: guest timer, signal delivery, wait check, resumption, pause,
// up to TickBudget instructions, caption, watchdog.
void RunTick(System& p);

}  // namespace zavik
