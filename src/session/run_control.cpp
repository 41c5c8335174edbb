/*
 * Carries out requests to run, pause and step by changing the Cpu's run flags and mirroring them
 * on the console's toggles. A step is armed on top of a fresh Continue, either as a count, as an
 * address range or as a one-shot breakpoint. The first two end in AfterInstruction, the last in
 * Stopped, and both go through Pause, which records the reason and disarms whatever is left. Since
 * Continue and Pause both disarm, a step must be set up after them.
 */
#include "session/run_control.h"

#include <span>

#include "console/console.h"
#include "core/cpu.h"
#include "core/disasm.h"
#include "debugger/breakpoints.h"

namespace zavik {

const char* PauseReasonName(PauseReason reason) {
  switch (reason) {
    case PauseReason::None: return "none";
    case PauseReason::Toggle: return "toggle";
    case PauseReason::Breakpoint: return "breakpoint";
    case PauseReason::Step: return "step";
    case PauseReason::ApiToggle: return "api";
    case PauseReason::Fault: return "fault";
    case PauseReason::Tick: return "tick";
    case PauseReason::End: return "end";
  }
  // Reached only by a value outside the enumerators, as each case returns.
  return "none";
}

RunControl::RunControl(Cpu& cpu, Console& con, Breakpoints& dbg) : cpu_(cpu), con_(con), dbg_(dbg) {}

bool RunControl::Running() const { return cpu_.run.running; }
bool RunControl::StepMode() const { return cpu_.run.stepping; }
bool RunControl::GateStops() const { return cpu_.run.gateStops; }

void RunControl::SetRunning(bool on) {
  cpu_.run.running = on;
  cpu_.LoopAttention = true;
  con_.Set(TEmu, on);
}

void RunControl::Continue() {
  reason_ = PauseReason::None;
  stepsLeft_ = 0;
  lineBegin_ = lineEnd_ = 0;
  ForgetTarget();
  SetRunning(true);
}

void RunControl::Pause(PauseReason why) {
  reason_ = why;
  stepsLeft_ = 0;
  lineBegin_ = lineEnd_ = 0;
  ForgetTarget();
  SetRunning(false);
}

void RunControl::ForgetTarget() {
  if (target_ != 0) dbg_.Remove(target_);  // false when its hit removed it already
  target_ = 0;
}

// Compares ids, so a user's breakpoint hit during a step over is not taken for the step's end. It
// needs target_ intact and so must be asked before Pause clears it.
bool RunControl::TargetHit() const {
  const auto& hit = dbg_.LastHit();
  return target_ != 0 && hit && hit->kind == BreakKind::Code && hit->id == target_;
}

void RunControl::SetStepMode(bool on) {
  cpu_.run.stepping = on;
  cpu_.LoopAttention = true;
  con_.Set(TStep, on);
}

void RunControl::SetGateStops(bool on) {
  cpu_.run.gateStops = on;
  cpu_.LoopAttention = true;
  con_.Set(TApi, on);
}

void RunControl::StepInstruction() {
  SetStepMode(false);
  Continue();
  // Set after Continue, which zeroes the count.
  stepsLeft_ = 1;
}

// The breakpoint goes right behind the call: a 5-byte call at 0x100 stops at 0x105.
void RunControl::StepOver() {
  const std::span<const uint8_t> code(cpu_.CodeMemory.data(), cpu_.CodeMemory.size);
  const Disassembly d = Disassemble(code, cpu_.EIP, cpu_.profile);
  if (d.flow != Flow::Call) return StepInstruction();
  GoTo(cpu_.EIP + d.length, PauseReason::Step);
}

void RunControl::StepOutOf(uint32_t begin, uint32_t end) {
  SetStepMode(false);
  Continue();
  // An empty range would never count as armed in AfterInstruction, and the run would go on without
  // a stop.
  if (end <= begin) return StepInstruction();
  lineBegin_ = begin;
  lineEnd_ = end;
}

void RunControl::RunTo(uint32_t eip) { GoTo(eip, PauseReason::Breakpoint); }

void RunControl::GoTo(uint32_t eip, PauseReason reason) {
  SetStepMode(false);
  Continue();
  // Adding the target before Continue would have ForgetTarget remove it again.
  target_ = dbg_.AddTarget(eip);
  targetReason_ = reason;
}

void RunControl::SetToggle(int index, bool on) {
  switch (index) {
    case TEmu:
      if (on) {
        Continue();
      } else {
        Pause(PauseReason::Toggle);
      }
      return;
    case TStep: SetStepMode(on); return;
    case TApi: SetGateStops(on); return;
    default: con_.Set(index, on);
  }
}

void RunControl::Stopped(StopCause cause) {
  switch (cause) {
    case StopCause::Step: Pause(PauseReason::Step); return;
    case StopCause::Int3:
      SetStepMode(true);
      Pause(PauseReason::Breakpoint);
      return;
    // The argument is evaluated before Pause runs, while target_ still holds the id.
    case StopCause::Breakpoint: Pause(TargetHit() ? targetReason_ : PauseReason::Breakpoint); return;
    case StopCause::GateToggle: Pause(PauseReason::ApiToggle); return;
    case StopCause::Fault:
      Pause(PauseReason::Fault);
      SetStepMode(true);
      return;
    case StopCause::Pause: Pause(PauseReason::Fault); return;
  }
}

// Leaves the running flag alone instead of calling Pause, which would switch the "emu" toggle off.
void RunControl::Ended() {
  reason_ = PauseReason::End;
  stepsLeft_ = 0;
}

void RunControl::TickBegins() {
  ++ticks_;
  // Tests for equality, so a stop tick that has already gone by does not pause.
  if (stopTick_ != 0 && ticks_ == stopTick_ && Running()) Pause(PauseReason::Tick);
}

// A prefix byte runs as an instruction of its own, and so does each round of a repeated
// string instruction; the step counts the instruction they belong to. It goes on while
// prefixes stay in force for a next round (PrefixLife 1: after a prefix byte, and after a
// round that repeats), and after a repeat prefix that its opcode ignores.
void RunControl::AfterInstruction() {
  if (lineEnd_ > lineBegin_) {
    if (cpu_.PrefixLife == 1) return;  // inside a prefixed or repeated instruction
    // The end is exclusive: with [0x100, 0x108), EIP 0x107 runs on and 0x108 pauses.
    if (cpu_.EIP < lineBegin_ || cpu_.EIP >= lineEnd_) Pause(PauseReason::Step);
    return;
  }
  if (stepsLeft_ == 0) return;
  const uint32_t at = cpu_.InstrStart;
  const bool prefixByte = at < cpu_.CodeMemory.size && IsPrefixByte(cpu_.CodeMemory.data()[at]);
  if (prefixByte || cpu_.PrefixLife == 1) return;
  // For F3 A4 the prefix and each repeating round return above; the last round brings the count
  // from 1 to 0.
  if (--stepsLeft_ == 0) Pause(PauseReason::Step);
}

}  // namespace zavik
