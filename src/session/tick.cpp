#include "session/tick.h"

#include <string>

#include "console/console.h"
#include "console/format.h"
#include "console/system.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "display/state.h"
#include "services/signals.h"
#include "services/state.h"
#include "services/timer.h"
#include "session/run_control.h"
#include "shell/ending.h"

namespace zavik {

namespace {

constexpr int32_t WatchdogCount = 0x40000;

void UpdateCaption(System& p) {
  const Machine& m = p.cpu;
  const std::string count = "Quenlo [ips:" + std::to_string(m.InstrCount) + "]";
  if (p.svc.ResumePending) {
    p.con.SetCaption(count + " <<SIGNAL>>");
  } else {
    p.con.SetCaption(count + " (" + Hex(m.EIP, 8) + ")");
  }
}

// A guest that has run 262144 instructions without opening a window is ended.
void Watchdog(System& p) {
  if (p.cpu.InstrCount >= WatchdogCount && p.disp.WindowTable[0].hwnd == 0) {
    MessageBox(p, "強制終了されます。");
    UnloadConsole(p);
  }
}

// The tick's instructions one at a time, each between the observer's calls (when one is
// set) and counted for a step; the loop's reasons to leave early end the tick as they do
// for the whole budget.
void RunObserved(System& p, InstructionObserver* observer) {
  for (int64_t left = p.cpu.TickBudget; left > 0 && !p.Ended(); --left) {
    if (!p.run.Running()) return;  // paused by the observer or a step
    if (observer) observer->Before(p);
    const LoopExit exit = p.cpu.Run(1);
    p.run.AfterInstruction();
    if (observer) observer->After(p);
    if (exit != LoopExit::Budget) return;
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
    p.cpu.Run(p.cpu.TickBudget);
  }
  UpdateCaption(p);
  Watchdog(p);
}

}  // namespace zavik
