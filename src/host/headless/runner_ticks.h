// zavik-run's ticks: the virtual clock (20 ms a tick, a clock refresh every 25 ms of
// virtual time) and the scripted events due before each tick, one tick at a time. A run
// is the same every time; where it stands is the number of ticks run, so that going back
// to a state taken after N ticks and running on gives the same ticks again.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/headless/runner_events.h"
#include "session/snapshot_state.h"
#include "session/time_travel.h"

namespace zavik {

class HeadlessHost;
struct System;

// The virtual clock: both counted in whole milliseconds from the time of day the run
// starts at.
struct VirtualClock {
  double start = 12 * 3600.0;
  int64_t elapsedMs = 0;
  int64_t nextRefreshMs = 25;
  double Now() const { return start + static_cast<double>(elapsedMs) / 1000.0; }
  HostClock Saved() const { return {Now(), static_cast<int32_t>(nextRefreshMs - elapsedMs)}; }
  void GoOnFrom(const HostClock& c) {
    start = c.timeOfDay;
    elapsedMs = 0;
    nextRefreshMs = c.untilRefreshMs;
  }
};

// Where the ticks come from: the scripted ones below, or a recording (replay.h); the
// timeline runs them again (session/time_travel.h).
class TickSource : public TimelineTicks {
 public:
  // True when there is no next tick (a recording has none left).
  virtual bool Exhausted() const { return false; }

 protected:
  ~TickSource() = default;
};

class ScriptedTicks final : public TickSource {
 public:
  ScriptedTicks(System& p, HeadlessHost& host, VirtualClock& clock, const std::vector<ScriptEvent>& events)
      : p_(p), host_(host), clock_(clock), events_(events) {}

  // The clock refreshes due, the events due.
  bool Prepare() override;
  void Run() override;
  long Ticks() const override { return ticks_; }
  HostClock Clock() const override { return clock_.Saved(); }
  bool CanGoBack() const override { return true; }
  void GoTo(long ticks, const HostClock& clock) override;

 private:
  System& p_;
  HeadlessHost& host_;
  VirtualClock& clock_;
  const std::vector<ScriptEvent>& events_;
  size_t nextEvent_ = 0;
  long ticks_ = 0;
  // The file dialogs' answers (--choose) as they were at the first tick, and how many
  // were left before each tick: going back gives the dialogs their answers again.
  std::deque<std::string> choices_;
  bool choicesTaken_ = false;
  std::map<long, size_t> choicesLeft_;
};

}  // namespace zavik
