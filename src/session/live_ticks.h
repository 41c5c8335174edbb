// The ticks of a live session (the desktop's) as the timeline runs them again: the input
// that reached the player between two ticks is written down as it comes, with the clock
// reading each refresh took, and given again at the same point when the ticks run anew.
// It watches the one input entry (InputWatcher) and hands every event on to the watcher
// that was there before it (a recording). The live ticks tell the timeline their start
// and end.
//
// The console's run toggles and the debugger's requests are not given again: where each
// tick ended is the timeline's (its cuts), and the breakpoints are not part of the past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "session/input.h"
#include "session/time_travel.h"

namespace zavik {

struct System;

class LiveTicks final : public TimelineTicks, public InputWatcher {
 public:
  // The host's clock: read it, hold it at a time of day (while the past runs again), and
  // let it go on from where it was held.
  struct HostTime {
    std::function<double()> now;
    std::function<void(double)> hold;
    std::function<void()> release;
  };
  LiveTicks(System& p, HostTime clock);
  ~LiveTicks();
  LiveTicks(const LiveTicks&) = delete;
  LiveTicks& operator=(const LiveTicks&) = delete;

  // Starts watching the input for `past` (the ticks from here on are its), a fresh past
  // from the point the run stands at.
  void Start(TimeTravel& past);
  // Stops watching; the past is forgotten.
  void Stop();
  bool Started() const { return past_ != nullptr; }
  // The past has run again up to where it now stands: the input written down after that
  // point is gone (the run goes on anew from here), and the clock goes on.
  void WentBack();
  // Events written down.
  size_t Logged() const { return log_.size(); }

  bool Prepare() override;
  void Run() override;
  long Ticks() const override { return ticks_; }
  HostClock Clock() const override { return {clock_.now(), 0}; }
  bool CanGoBack() const override { return true; }
  void GoTo(long ticks, const HostClock& clock) override;

  void InputArrives(const InputEvent& e) override;
  void InputHandled(const InputEvent& e) override;

 private:
  struct Entry {
    long tick = 0;  // after this many ticks
    InputEvent event;
    int64_t reading = -1;  // a clock refresh: the time of day it read, in ms
  };
  static bool Replayed(const InputEvent& e);

  System& p_;
  HostTime clock_;
  InputWatcher* next_ = nullptr;
  TimeTravel* past_ = nullptr;
  std::vector<Entry> log_;
  size_t logNext_ = 0;  // while the past runs again: the next event to give
  long ticks_ = 0;
};

}  // namespace zavik
