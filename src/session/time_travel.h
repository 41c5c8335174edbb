// Going back in a debugged session: the ticks counted into a 64-bit instruction total, a
// state kept at tick boundaries (session/timeline.h), and the ways back: to the instant
// after a given total (a reverse step), and to the last breakpoint hit or watched write
// before now (a reverse continue). Both load the last state at or before the instant and
// run the ticks forward again, each tick ended where it ended the first time; the ticks
// come again from a TimelineTicks, which gives each one the input it had.
//
// zavik-run runs its ticks through Tick(); the desktop runs its own and tells the tick's
// start and end (TickStarts, TickEnded, KeepIfDue).
#pragma once

#include <cstdint>
#include <vector>

#include "debugger/breakpoints.h"
#include "debugger/gdb_target.h"
#include "session/snapshot_state.h"
#include "session/tick.h"
#include "session/timeline.h"

namespace zavik {

struct System;

// The ticks of a session as the timeline runs them again.
class TimelineTicks {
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

 protected:
  ~TimelineTicks() = default;
};

class TimeTravel final : private InstructionObserver {
 public:
  TimeTravel(System& p, TimelineTicks& ticks) : p_(p), ticks_(ticks) {}
  ~TimeTravel() override;
  TimeTravel(const TimeTravel&) = delete;
  TimeTravel& operator=(const TimeTravel&) = delete;

  // One tick with the timeline's bookkeeping; with `stopAt` the run pauses once the total
  // reaches it (breakpoints stay on). False when the program ended before the tick.
  bool Tick(uint64_t stopAt = NoStop);
  // The parts of a tick that a host runs itself: a state when one is due (before the
  // input that comes before the next tick), and the tick's start and end.
  void KeepIfDue();
  void KeepNow();
  void TickStarts();
  void TickEnded();

  // Back to the instant after `total` instructions (the session's start, when that lies
  // before it). False when no state is kept.
  bool GoBackTo(uint64_t total);
  // Back to the last breakpoint hit or watched write (or access) before now: its stop, or
  // HistoryBegin at the session's start. `target` names the watched addresses.
  gdb::Stop ReverseContinue(const gdb::Target& target);

  // The session starts again (a state of its own was loaded).
  void Clear() { timeline_.Clear(); }
  uint64_t Total() const { return total_; }
  const Timeline& Past() const { return timeline_; }

  static constexpr uint64_t NoStop = ~uint64_t{0};

 private:
  enum class Watching { Nothing, StopAt, Scan };
  void Before(const System& p) override;
  void After(const System& p) override;
  // Runs forward to `total` instructions, each tick ended where the timeline says, and
  // no tick past `tickLimit` (where the session stood: a past that no longer runs as it
  // did must not run on without end).
  void RunForwardTo(uint64_t total, long tickLimit);
  void LoadState(const Timeline::State& s);
  void CountTick(int32_t before);

  System& p_;
  TimelineTicks& ticks_;
  Timeline timeline_;
  uint64_t total_ = 0;
  Watching watching_ = Watching::Nothing;
  uint64_t stopAt_ = 0;
  uint64_t tickStartTotal_ = 0;
  int32_t tickStartCount_ = 0;
  long tickIndex_ = 0;
  // Scan: the last instant before scanEnd_ where a breakpoint or a watched write is.
  uint64_t scanEnd_ = 0;
  bool scanFound_ = false;
  uint64_t scanAt_ = 0;
  uint64_t scanBefore_ = 0;
  gdb::Stop scanStop_;
  const gdb::Target* scanTarget_ = nullptr;
  std::vector<uint32_t> scanCode_;
  std::vector<int> scanIds_;
  std::vector<Breakpoint> scanWatches_;
  std::vector<uint8_t> watchedBefore_;
};

}  // namespace zavik
