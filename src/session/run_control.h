// RunControl: the one owner of the run state. Running or paused, the single step mode of
// the "step" toggle, the gate stops of the "API" toggle, a step of one whole instruction,
// a step over a call, a run to an address, a stop at a tick, and why the run last paused.
// Every request (the console's toggles, the menus, the debugger panel, zavik-run's prompt,
// the Cpu's own stops) comes here, and here alone a request becomes a state change: the
// Cpu's run state (CpuRun) and the toggle bar (the console's Check1, a view) follow it.
#pragma once

#include <cstdint>

#include "core/bus.h"

namespace zavik {

struct Cpu;
struct Console;
class Breakpoints;

enum class PauseReason {
  None,        // running
  Toggle,      // the user ("emu" off, a menu, a front end)
  Breakpoint,  // a breakpoint of the debugger or INT3
  Step,        // a step ended
  ApiToggle,   // a far call to the gate with "API" on
  Fault,       // the guest did something the machine refuses
  Tick,        // the stop at a tick
  End,         // the program ended
};

// "toggle", "breakpoint", ... as logs and front ends name the reason.
const char* PauseReasonName(PauseReason reason);

class RunControl {
 public:
  RunControl(Cpu& cpu, Console& con, Breakpoints& dbg);
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  bool Running() const;
  bool StepMode() const;
  bool GateStops() const;
  // Why the run is paused; None while it runs.
  PauseReason Reason() const { return reason_; }

  // Runs on from where it stands (a pause at a breakpoint moves on past it). A step or a
  // run to an address that has not ended yet is given up.
  void Continue();
  // Pauses; a step or a run to an address that has not ended yet is given up.
  void Pause(PauseReason why = PauseReason::Toggle);
  // The "step" toggle: with it on, every instruction that runs logs itself and pauses.
  void SetStepMode(bool on);
  // The "API" toggle: every far call to the gate logs itself and pauses.
  void SetGateStops(bool on);
  // The three requests below switch the single step mode off, which would otherwise stop
  // them after a prefix byte or inside a call.
  // Runs one whole instruction (its prefixes and repetitions with it), then pauses (Step).
  void StepInstruction();
  // A near call (direct, or through a register or memory) runs until it returns (a
  // one-shot breakpoint after it; the pause there is a Step); anything else, a far call to
  // the gate too, is one StepInstruction.
  void StepOver();
  // Runs until EIP leaves [begin, end), the addresses of one source line, then pauses
  // (Step): a step by line (into a call: its first instruction is outside).
  void StepOutOf(uint32_t begin, uint32_t end);
  // Runs on until the instruction at `eip` (a one-shot breakpoint there; the pause there is
  // a Breakpoint).
  void RunTo(uint32_t eip);
  // Pauses when tick `tick` begins (counted from 1 by TickBegins) while the run is going;
  // a run already paused then keeps its reason. 0 forgets it.
  void StopAtTick(uint64_t tick) { stopTick_ = tick; }

  // A toggle of the bar set from outside (a click, --on, a loaded state): "emu", "step"
  // and "API" become the requests above, the others the console's options.
  void SetToggle(int index, bool on);

  // The Cpu's own stops (CpuHooks::Stop).
  void Stopped(StopCause cause);
  // The program ended: nothing runs after it. The toggles keep the state they had at the
  // end (zavik-run's --state shows them so), only the reason says End.
  void Ended();

  // The tick's part. TickBegins counts the tick and pauses at the stop tick. While
  // CountsInstructions, the tick runs one instruction at a time and tells AfterInstruction.
  void TickBegins();
  uint64_t Ticks() const { return ticks_; }
  bool CountsInstructions() const { return stepsLeft_ > 0 || lineEnd_ > lineBegin_; }
  void AfterInstruction();

 private:
  void SetRunning(bool on);
  // Goes on to the one-shot breakpoint at `eip`; its hit pauses with `reason`.
  void GoTo(uint32_t eip, PauseReason reason);
  // Removes the one-shot breakpoint of a step over or a run to that has not hit.
  void ForgetTarget();
  // True when the last breakpoint hit is the target's.
  bool TargetHit() const;

  Cpu& cpu_;
  Console& con_;
  Breakpoints& dbg_;
  PauseReason reason_ = PauseReason::None;
  uint64_t ticks_ = 0;
  uint64_t stopTick_ = 0;
  int stepsLeft_ = 0;
  // A step by line: the range EIP is to leave (empty: none).
  uint32_t lineBegin_ = 0, lineEnd_ = 0;
  // The one-shot breakpoint of a step over or a run to (its id; 0: none), and the reason
  // of the pause at its hit.
  int target_ = 0;
  PauseReason targetReason_ = PauseReason::Breakpoint;
};

}  // namespace zavik
