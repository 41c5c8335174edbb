// zavik-run's ticks: the virtual clock (20 ms a tick, a clock refresh every 25 ms of
// virtual time) and the scripted events due before each tick, one tick at a time. A run
// is the same every time; where it stands is the number of ticks run, so that going back
// to a state taken after N ticks and running on gives the same ticks again.
#pragma once

#include <cstddef>
#include <vector>

#include "host/headless/runner_events.h"
#include "session/snapshot_state.h"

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

// Where the ticks come from: the scripted ones below, or a recording (replay.h).
class TickSource {
 public:
  // What comes before the next tick (clock refreshes, input); false when the program
  // ended among it.
  virtual bool Prepare() = 0;
  // The tick itself (Timer1), counted.
  virtual void Run() = 0;
  virtual long Ticks() const = 0;
  // The host clock as a state taken now keeps it.
  virtual HostClock Clock() const = 0;
  // True when GoTo can put the source back to an earlier tick.
  virtual bool CanGoBack() const = 0;
  // Stands after `ticks` ticks with the clock of a state taken there (what comes after
  // them still to come).
  virtual void GoTo(long ticks, const HostClock& clock) = 0;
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
};

}  // namespace zavik
