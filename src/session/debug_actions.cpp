#include "session/debug_actions.h"

#include "debugger/break_entry.h"
#include "debugger/breakpoints.h"
#include "console/system.h"
#include "session/input.h"
#include "session/run_control.h"

namespace zavik {

namespace {

// A request that moves the run on forgets the last stop's hit first: the next pause says
// its own reason.
RunControl& Going(System& p, bool stepMode) {
  p.dbg.ForgetHit();
  p.run.SetStepMode(stepMode);
  return p.run;
}

// The breakpoint asked for, or the same one already set, switched on.
void AddOrEnable(System& p, const InputEvent& e) {
  const BreakEntry entry{static_cast<BreakKind>(e.detail), e.address, e.length};
  if (const Breakpoint* same = SameBreak(p.dbg, entry)) {
    p.dbg.Enable(same->id, true);
    return;
  }
  AddBreak(p.dbg, entry);
}

}  // namespace

void DebugAction(System& p, const InputEvent& e) {
  switch (static_cast<DebugVerb>(e.code)) {
    case DebugVerb::Continue: Going(p, false).Continue(); return;
    case DebugVerb::Pause: p.run.Pause(PauseReason::Toggle); return;
    case DebugVerb::StepInto: Going(p, true).Continue(); return;
    case DebugVerb::StepOver: Going(p, false).StepOver(); return;
    case DebugVerb::RunTo: Going(p, false).RunTo(e.address); return;
    case DebugVerb::Advance:
      // The next tick runs whole; the one after it begins paused.
      Going(p, false).StopAtTick(p.run.Ticks() + 2);
      p.run.Continue();
      return;
    case DebugVerb::BreakAdd: AddOrEnable(p, e); return;
    case DebugVerb::BreakRemove: p.dbg.Remove(e.detail); return;
    case DebugVerb::BreakEnable: p.dbg.Enable(e.detail, e.on); return;
    case DebugVerb::BreakClear: p.dbg.Clear(); return;
  }
}

}  // namespace zavik
