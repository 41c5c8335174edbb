#include "session/time_travel.h"

#include <algorithm>
#include <iostream>

#include "console/system.h"
#include "core/cpu.h"
#include "session/run_control.h"
#include "session/snapshot.h"

namespace zavik {

namespace {

// The states of the timeline: quick to take, the log with them (it goes back too).
SaveOptions TimelineSave() { return {.withLog = true, .checkModuleFiles = false, .compression = 1}; }

// The enabled breakpoints, switched off while the past runs again (a hit would pause it
// where the first run did not) and on again after.
class BreakpointsOff {
 public:
  explicit BreakpointsOff(Breakpoints& dbg) : dbg_(dbg) {
    const Breakpoints::ArmOnce once(dbg_);
    for (const Breakpoint& b : dbg_.List())
      if (b.enabled) ids_.push_back(b.id);
    for (const int id : ids_) dbg_.Enable(id, false);
  }
  ~BreakpointsOff() {
    const Breakpoints::ArmOnce once(dbg_);
    for (const int id : ids_) dbg_.Enable(id, true);
  }
  BreakpointsOff(const BreakpointsOff&) = delete;
  BreakpointsOff& operator=(const BreakpointsOff&) = delete;

 private:
  Breakpoints& dbg_;
  std::vector<int> ids_;
};

uint64_t TotalNow(const System& p, uint64_t tickStartTotal, int32_t tickStartCount) {
  return tickStartTotal + static_cast<uint32_t>(p.cpu.InstrCount - tickStartCount);
}

gdb::Stop::Access StopAccess(WatchAccess a) { return a == WatchAccess::Both ? gdb::Stop::Both : gdb::Stop::Write; }

}  // namespace

TimeTravel::~TimeTravel() {
  if (p_.observer == this) p_.observer = nullptr;
}

// ---- the observer: a stop at an instant, and the search of the past for a hit ----

void TimeTravel::Before(const System& p) {
  if (watching_ != Watching::Scan) return;
  const uint64_t t = TotalNow(p, tickStartTotal_, tickStartCount_);
  scanBefore_ = t;
  const auto it = std::find(scanCode_.begin(), scanCode_.end(), p.cpu.EIP);
  if (t < scanEnd_ && it != scanCode_.end()) {
    scanFound_ = true;
    scanAt_ = t;
    scanStop_ = gdb::Stop::BreakpointHit(scanIds_[static_cast<size_t>(it - scanCode_.begin())]);
  }
  watchedBefore_.clear();
  for (const Breakpoint& w : scanWatches_)
    for (uint32_t i = 0; i < w.length; ++i)
      watchedBefore_.push_back(w.address + i < p.cpu.DataMemory.size ? p.cpu.DataMemory.data()[w.address + i] : 0);
}

void TimeTravel::After(const System& p) {
  const uint64_t t = TotalNow(p, tickStartTotal_, tickStartCount_);
  if (watching_ == Watching::Scan && scanBefore_ < scanEnd_) {
    size_t k = 0;
    for (const Breakpoint& w : scanWatches_) {
      for (uint32_t i = 0; i < w.length; ++i, ++k) {
        const uint32_t at = w.address + i;
        const uint8_t now = at < p.cpu.DataMemory.size ? p.cpu.DataMemory.data()[at] : 0;
        if (now == watchedBefore_[k]) continue;
        // Backwards, a watchpoint stops at the write that set the value: before it.
        scanFound_ = true;
        scanAt_ = scanBefore_;
        scanStop_ = gdb::Stop::WatchAt(scanTarget_->WatchAddress(w.id, at), StopAccess(w.access));
      }
    }
  }
  if (t >= stopAt_) p_.run.Pause(PauseReason::Step);
}

// ---- the ticks ----

void TimeTravel::CountTick(int32_t before) {
  const auto ran = static_cast<uint32_t>(p_.cpu.InstrCount - before);
  // A reset starts the count again: the session's past is gone with it.
  if (ran > 0x80000000u) {
    timeline_.Clear();
    total_ += static_cast<uint32_t>(p_.cpu.InstrCount);
    return;
  }
  total_ += ran;
}

void TimeTravel::KeepNow() {
  timeline_.Keep({.tick = ticks_.Ticks(), .total = total_, .bytes = SaveState(p_, ticks_.Clock(), TimelineSave())});
}

void TimeTravel::KeepIfDue() {
  if (ticks_.CanGoBack() && timeline_.Due(ticks_.Ticks())) KeepNow();
}

void TimeTravel::TickStarts() {
  tickIndex_ = ticks_.Ticks();
  tickStartTotal_ = total_;
  tickStartCount_ = p_.cpu.InstrCount;
}

void TimeTravel::TickEnded() {
  CountTick(tickStartCount_);
  if (!p_.run.Running() && !p_.Ended()) timeline_.Cut(tickIndex_, total_);
}

bool TimeTravel::Tick(uint64_t stopAt) {
  KeepIfDue();
  if (!ticks_.Prepare()) return false;
  TickStarts();
  const bool observe = stopAt != NoStop && stopAt - total_ <= static_cast<uint64_t>(std::max(p_.cpu.TickBudget, 1));
  if (observe) {
    stopAt_ = stopAt;
    watching_ = Watching::StopAt;
    p_.observer = this;
  }
  ticks_.Run();
  if (observe) {
    p_.observer = nullptr;
    watching_ = Watching::Nothing;
  }
  TickEnded();
  return true;
}

// ---- going back ----

void TimeTravel::LoadState(const Timeline::State& s) {
  HostClock clock;
  LoadNotes notes;
  std::string error;
  if (!zavik::LoadState(p_, s.bytes.data(), s.bytes.size(), clock, notes, error)) {
    std::cerr << "zavik: cannot go back: " << error << "\n";
    return;
  }
  ticks_.GoTo(s.tick, clock);
  total_ = s.total;
}

void TimeTravel::RunForwardTo(uint64_t total, long tickLimit) {
  const BreakpointsOff off(p_.dbg);
  bool inTick = false;
  while (total_ < total && !p_.Ended() && ticks_.Ticks() < tickLimit) {
    const long index = ticks_.Ticks();
    const uint64_t* cut = timeline_.CutOf(index);
    stopAt_ = cut ? std::min(*cut, total) : total;
    p_.run.SetStepMode(false);
    // A tick that the first run ended before its first instruction.
    if (stopAt_ == total_) {
      p_.run.Pause(PauseReason::Step);
    } else {
      p_.run.Continue();
    }
    const bool near = stopAt_ - total_ <= static_cast<uint64_t>(std::max(p_.cpu.TickBudget, 1));
    const Watching was = watching_;
    if (near && watching_ == Watching::Nothing) watching_ = Watching::StopAt;
    if (!ticks_.Prepare()) break;
    TickStarts();
    if (watching_ != Watching::Nothing) p_.observer = this;
    ticks_.Run();
    p_.observer = nullptr;
    watching_ = was;
    CountTick(tickStartCount_);
    inTick = !p_.run.Running();
    if (stopAt_ == total && total_ >= total) break;
  }
  p_.run.SetStepMode(false);
  p_.run.Pause(PauseReason::Step);
  // The tick the run now stands in ends here: what came after it runs anew.
  if (inTick) {
    timeline_.TruncateAfter(ticks_.Ticks() - 1);
    timeline_.Cut(ticks_.Ticks() - 1, total_);
  } else {
    timeline_.TruncateAfter(ticks_.Ticks());
  }
  p_.cpu.resumePoint = p_.cpu.EIP;
}

bool TimeTravel::GoBackTo(uint64_t total) {
  const Timeline::State* s = timeline_.Before(total);
  if (!s) return false;
  const Timeline::State state = *s;  // the timeline changes on the way
  const long limit = ticks_.Ticks();
  LoadState(state);
  RunForwardTo(total, limit);
  if (total_ < total) std::cerr << "zavik: going back: the past ran otherwise; it stands at " << total_ << "\n";
  return true;
}

gdb::Stop TimeTravel::ReverseContinue(const gdb::Target& target) {
  const uint64_t from = total_;
  scanTarget_ = &target;
  scanCode_.clear();
  scanIds_.clear();
  scanWatches_.clear();
  for (const Breakpoint& b : p_.dbg.List()) {
    if (!b.enabled) continue;
    if (b.kind == BreakKind::Code) {
      scanCode_.push_back(b.address);
      scanIds_.push_back(b.id);
    }
    // A value that changed is a write; loads leave no trace to find backwards.
    if (b.kind == BreakKind::Watch && WatchesWrites(b.access)) scanWatches_.push_back(b);
  }
  uint64_t end = from;
  const long limit = ticks_.Ticks();
  for (const Timeline::State* s = from > 0 ? timeline_.Before(from - 1) : nullptr; s;) {
    const Timeline::State state = *s;
    LoadState(state);
    scanEnd_ = end;
    scanFound_ = false;
    watching_ = Watching::Scan;
    RunForwardTo(end, limit);
    watching_ = Watching::Nothing;
    if (scanFound_) {
      const gdb::Stop stop = scanStop_;
      GoBackTo(scanAt_);
      return stop;
    }
    end = state.total;
    // The timeline kept the states before this one.
    s = timeline_.Before(state.total);
    s = s && s->tick == state.tick ? timeline_.Earlier(s) : s;
  }
  GoBackTo(0);
  return gdb::Stop::Of(gdb::Stop::HistoryBegin);
}

}  // namespace zavik
