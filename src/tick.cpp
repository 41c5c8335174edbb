#include "tick.h"

#include <string>

#include "console/format.h"
#include "core/loop.h"
#include "player.h"
#include "services/signals.h"
#include "services/timer.h"
#include "shell/ending.h"

namespace zavik {

namespace {

constexpr int32_t WatchdogCount = 0x40000;

void UpdateCaption(Player& p) {
  const Machine& m = p.m;
  const std::string count = "Quenlo [ips:" + std::to_string(m.InstrCount) + "]";
  if (p.svc.ResumePending) {
    p.con.SetCaption(count + " <<SIGNAL>>");
  } else {
    p.con.SetCaption(count + " (" + Hex(m.EIP, 8) + ")");
  }
}

// A guest that has run 262144 instructions without opening a window is ended.
void Watchdog(Player& p) {
  if (p.m.InstrCount >= WatchdogCount && p.disp.WindowTable[0].hwnd == 0) {
    MessageBox(p, "強制終了されます。");
    UnloadConsole(p);
  }
}

// The tick's instructions one at a time, each between the observer's calls; the loop's
// reasons to leave early end the tick as they do for the whole budget.
void RunObserved(Player& p, InstructionObserver& observer) {
  for (int64_t left = p.m.TickBudget; left > 0 && !p.Ended(); --left) {
    if (!p.con.Check1[TEmu]) return;  // paused by the observer
    observer.Before(p);
    const LoopExit exit = RunInstructions(p, 1);
    observer.After(p);
    if (exit != LoopExit::Budget) return;
  }
}

}  // namespace

void RunTick(Player& p) {
  TimerExpiryCheck(p);
  SignalDeliveryStep(p);
  if (WaitCheck(p)) return;
  ResumeStep(p);
  if (!p.con.Check1[TEmu]) {
    p.host.SetConsoleVisible(true);
    return;
  }
  // A resumed list that waits again: no guest instruction may run while it is half read.
  if (p.svc.ResumePending) {
    UpdateCaption(p);
    return;
  }
  if (p.observer) {
    RunObserved(p, *p.observer);
  } else {
    RunInstructions(p, p.m.TickBudget);
  }
  UpdateCaption(p);
  Watchdog(p);
}

}  // namespace zavik
