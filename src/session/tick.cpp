#include "session/tick.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/profile.h"
#include "core/run_watched.h"
#include "display/state.h"
#include "services/signals.h"
#include "services/state.h"
#include "services/timer.h"
#include "session/run_control.h"
#include "shell/ending.h"

namespace zavik {

namespace {

constexpr int32_t WatchdogCount = 0x40000;
// The most instructions run between two yields to the host in a tick of a large budget.
constexpr int64_t TickChunk = int64_t{1} << 20;

void UpdateCaption(System& p) {
  const Machine& m = p.cpu;
  const std::string count = "Quenlo [ips:" + std::to_string(m.InstrCount) + "]";
  if (p.svc.ResumePending) {
    p.con.SetCaption(count + " <<SIGNAL>>");
  } else {
    p.con.SetCaption(count + " (" + Hex(m.EIP, 8) + ")");
  }
}

// A legacy guest that has run 262144 instructions without opening a window is ended. A
// profile image's program may compute and print through its debug port without ever
// opening one: the watchdog leaves it alone.
void Watchdog(System& p) {
  if (p.cpu.profile != Profile::Legacy) return;
  if (p.cpu.InstrCount >= WatchdogCount && p.disp.WindowTable[0].hwnd == 0) {
    MessageBox(p, "強制終了されます。");
    UnloadConsole(p);
  }
}

// Adds what the loop counted to the 64-bit total when it leaves, however it leaves: the
// loop moves InstrCount only, and its difference (modulo 2^32) is what it ran.
class TotalCounter {
 public:
  explicit TotalCounter(Machine& m) : m_(m), before_(static_cast<uint32_t>(m.InstrCount)) {}
  TotalCounter(const TotalCounter&) = delete;
  TotalCounter& operator=(const TotalCounter&) = delete;
  ~TotalCounter() { m_.InstrTotal += static_cast<uint32_t>(m_.InstrCount) - before_; }

 private:
  Machine& m_;
  const uint32_t before_;
};

LoopExit RunCounted(Cpu& cpu, int64_t budget) {
  const TotalCounter counter(cpu);
  return cpu.Run(budget);
}

// A budget above TickChunk runs in chunks of it; between two the host processes its
// events (the desktop repaints and takes its input) and the run goes on while it may.
// A budget within a chunk runs as one call, with no yield.
void RunBudget(System& p, int64_t budget) {
  while (budget > 0 && !p.Ended()) {
    const int64_t chunk = std::min(budget, TickChunk);
    if (RunCounted(p.cpu, chunk) != LoopExit::Budget) return;
    budget -= chunk;
    if (budget == 0) return;
    Yield(p);
    if (!p.run.Running()) return;
  }
}

// True while nothing but the observer needs the tick's loop between two instructions: it
// would only go on to the next one.
bool WatchedAtOnce(const System& p) {
  return !p.Ended() && p.run.Running() && !p.run.CountsInstructions() && !p.cpu.codeMarks.Armed();
}

// The observer's calls around each instruction that RunWatched runs, with the count added
// to the 64-bit total after each one, as a run of one instruction has it (and however the
// run leaves). It stops the run where the tick's loop would stop or run otherwise.
class Watcher final : public InstructionWatch {
 public:
  Watcher(System& p, InstructionObserver& observer)
      : p_(p), observer_(observer), counted_(static_cast<uint32_t>(p.cpu.InstrCount)) {}
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() override { Count(); }

  void Before() override { observer_.Before(p_); }
  bool After() override {
    Count();
    observer_.After(p_);
    return WatchedAtOnce(p_);
  }

 private:
  void Count() {
    const auto now = static_cast<uint32_t>(p_.cpu.InstrCount);
    p_.cpu.InstrTotal += now - counted_;
    counted_ = now;
  }

  System& p_;
  InstructionObserver& observer_;
  uint32_t counted_;
};

// The tick's instructions one at a time, each between the observer's calls (when one is
// set) and counted for a step; the loop's reasons to leave early end the tick as they do
// for the whole budget. The host gets its yields at the same instructions as RunBudget's.
// While only the observer watches, the instructions up to the next yield run through
// RunWatched, which saves a Cpu::Run for each.
void RunObserved(System& p, InstructionObserver* observer) {
  const int64_t budget = p.cpu.TickBudget;
  for (int64_t ran = 0; ran < budget && !p.Ended();) {
    if (ran > 0 && ran % TickChunk == 0) Yield(p);
    if (!p.run.Running()) return;  // paused by the observer or a step
    if (observer && WatchedAtOnce(p)) {
      Watcher watcher(p, *observer);
      const WatchedRun run = RunWatched(p.cpu, std::min(budget - ran, TickChunk - ran % TickChunk), watcher);
      ran += run.ran;
      if (run.exit != LoopExit::Budget) return;
      continue;
    }
    if (observer) observer->Before(p);
    const LoopExit exit = RunCounted(p.cpu, 1);
    p.run.AfterInstruction();
    if (observer) observer->After(p);
    if (exit != LoopExit::Budget) return;
    ++ran;
  }
}

}  // namespace

void RunTick(System& p) {
  p.run.TickBegins();
  TimerExpiryCheck(p);
  SignalDeliveryStep(p);
  if (WaitCheck(p)) return;
  ResumeStep(p);
  if (!p.run.Running()) {
    p.host.SetConsoleVisible(true);
    return;
  }
  // A resumed list that waits again: no guest instruction may run while it is half read.
  if (p.svc.ResumePending) {
    UpdateCaption(p);
    return;
  }
  if (p.observer || p.run.CountsInstructions()) {
    RunObserved(p, p.observer);
  } else {
    RunBudget(p, p.cpu.TickBudget);
  }
  UpdateCaption(p);
  Watchdog(p);
}

}  // namespace zavik
