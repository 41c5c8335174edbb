/*
 * Logs the input that comes between ticks, each entry stamped with the number of ticks run before
 * it, so that ticks can run again with the same input. While live, the watcher calls count the
 * ticks and fill the log. For a rerun, GoTo sets the position, Prepare gives the input due before
 * the next tick, Run does the tick, and WentBack cuts the log there. The rerun goes through
 * ApplyInput, so it is not logged a second time.
 */
#include "session/live_ticks.h"

#include <algorithm>

#include "console/console.h"
#include "console/system.h"
#include "services/state.h"

namespace zavik {

LiveTicks::LiveTicks(System& p, HostTime clock) : p_(p), clock_(std::move(clock)) {}

LiveTicks::~LiveTicks() { Stop(); }

void LiveTicks::Start(TimeTravel& past) {
  // Hooked only on the first start: a second hook would make next_ this object itself, and each
  // event would recurse without end.
  if (!past_) {
    next_ = p_.inputWatcher;
    p_.inputWatcher = this;
  }
  past_ = &past;
  log_.clear();
  logNext_ = 0;
  ticks_ = 0;
  past.Clear();
  past.KeepNow();
}

void LiveTicks::Stop() {
  if (!past_) return;
  if (p_.inputWatcher == this) p_.inputWatcher = next_;
  next_ = nullptr;
  past_ = nullptr;
  log_.clear();
}

// Input that changes the guest's run as the run itself would have it: what reaches the
// guest, and the toggles other than the run's own (emu, step).
bool LiveTicks::Replayed(const InputEvent& e) {
  switch (e.kind) {
    case InputKind::ClockRefresh:
    case InputKind::KeyDown:
    case InputKind::KeyPress:
    case InputKind::KeyUp:
    case InputKind::MouseDown:
    case InputKind::MouseMove:
    case InputKind::MouseUp:
    case InputKind::Activate: return true;
    case InputKind::Toggle: return e.code != TEmu && e.code != TStep;
    default: return false;
  }
}

void LiveTicks::InputArrives(const InputEvent& e) {
  if (next_) next_->InputArrives(e);
  if (e.kind == InputKind::Tick && past_) past_->TickStarts();
}

void LiveTicks::InputHandled(const InputEvent& e) {
  if (next_) next_->InputHandled(e);
  if (!past_) return;
  if (e.kind == InputKind::Tick) {
    ++ticks_;
    past_->TickEnded();
    past_->KeepIfDue();
    return;
  }
  // A state loaded: the session's past starts again there.
  if (e.kind == InputKind::LoadState) {
    Start(*past_);
    return;
  }
  if (!Replayed(e)) return;
  log_.push_back({.tick = ticks_, .event = e, .reading = e.kind == InputKind::ClockRefresh ? p_.svc.LastTimeOfDayMs : -1});
}

bool LiveTicks::Prepare() {
  for (; logNext_ < log_.size() && log_[logNext_].tick <= ticks_ && !p_.Ended(); ++logNext_) {
    const Entry& l = log_[logNext_];
    // The refresh must read the same time as before, so a logged 1500 ms holds the clock at 1.5 s.
    if (l.reading >= 0) clock_.hold(static_cast<double>(l.reading) / 1000.0);
    ApplyInput(p_, l.event);
  }
  return !p_.Ended();
}

void LiveTicks::Run() {
  ApplyInput(p_, {.kind = InputKind::Tick});
  ++ticks_;
}

void LiveTicks::GoTo(long ticks, const HostClock& clock) {
  ticks_ = ticks;
  // Finds the first entry not before the given tick. With entries at ticks 0, 2, 2 and 5, going to
  // 2 gives index 1, so both inputs after tick 2 are given again.
  logNext_ = static_cast<size_t>(
      std::partition_point(log_.begin(), log_.end(), [ticks](const Entry& l) { return l.tick < ticks; }) -
      log_.begin());
  clock_.hold(clock.timeOfDay);
}

void LiveTicks::WentBack() {
  log_.resize(logNext_);
  logNext_ = log_.size();
  clock_.release();
}

}  // namespace zavik
