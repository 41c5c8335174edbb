// The past of a debugged session, for going back in it: the instructions run as a 64-bit
// total, states taken at tick boundaries, and the ticks that a pause ended early. The run
// is deterministic given its input, so the instant at total T is found again by loading
// the last state taken at or before T and running forward to T, each tick ended where it
// ended before.
//
// The memory is bounded: a state is kept every `spacing` ticks (first every
// FirstSpacing); when more than MaxStates are kept, or they hold more than MaxBytes, every
// second one (never the first, the start of the session) gives way and the spacing
// doubles. Going back to any instant of the
// session then runs at most `spacing` ticks forward.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace zavik {

class Timeline {
 public:
  static constexpr long FirstSpacing = 8;      // ticks between two states at the start
  static constexpr size_t MaxStates = 64;
  static constexpr size_t MaxBytes = size_t{256} << 20;

  struct State {
    long tick = 0;       // ticks run before it
    uint64_t total = 0;  // instructions run before it
    std::vector<uint8_t> bytes;
  };

  // Forgets everything: the session starts again (a state was loaded, the image reset).
  void Clear();
  // True when a state should be taken before tick `tick` + 1 runs (after `tick` ticks).
  bool Due(long tick) const;
  void Keep(State state);
  // The last state taken at or before `total` instructions (there is one once the first
  // state is kept), or nullptr.
  const State* Before(uint64_t total) const;
  // The state before `state` (nullptr at the first).
  const State* Earlier(const State* state) const;
  // The tick that ran from `tick` ticks to `tick` + 1 was ended early by a pause after
  // `total` instructions in all.
  void Cut(long tick, uint64_t total) { cuts_[tick] = total; }
  // Where that tick ended, if it was ended early.
  const uint64_t* CutOf(long tick) const;
  // The session goes on from tick `tick` (the ticks after it will run anew): the states
  // taken after it and the cuts from it on are forgotten.
  void TruncateAfter(long tick);

  long Spacing() const { return spacing_; }
  size_t Size() const { return states_.size(); }
  size_t Bytes() const { return bytes_; }

 private:
  void Thin();

  std::vector<State> states_;  // by tick
  std::map<long, uint64_t> cuts_;
  long spacing_ = FirstSpacing;
  size_t bytes_ = 0;
};

}  // namespace zavik
