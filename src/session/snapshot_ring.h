// Rewind: a ring of in-memory states, one a second of the run (every 50 ticks), for the last
// minute, within a memory bound. Stepping back loads the newest state taken at least a
// second before the point the run is at, and forgets the states after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace zavik {

inline constexpr long RewindEveryTicks = 50;      // one second of ticks
inline constexpr size_t RewindStates = 60;        // the last minute
inline constexpr size_t RewindMemoryBound = size_t{256} << 20;  // 256 MiB of compressed states

class RewindRing {
 public:
  RewindRing(size_t states = RewindStates, size_t bytes = RewindMemoryBound)
      : maxStates_(states), maxBytes_(bytes) {}

  struct Entry {
    long tick = 0;
    std::vector<uint8_t> state;
  };

  // True when a state should be taken after `tick` ticks of the run.
  static bool Due(long tick) { return tick > 0 && tick % RewindEveryTicks == 0; }
  // Keeps a state taken after `tick` ticks; the oldest give way to the bounds.
  void Push(long tick, std::vector<uint8_t> state);
  // The state to go back to from `tick`: the newest taken at least a second before it.
  // It and the older ones stay; the newer are dropped. nullopt when there is none.
  std::optional<Entry> StepBack(long tick);
  void Clear();

  size_t Size() const { return entries_.size(); }
  size_t Bytes() const { return bytes_; }

 private:
  size_t maxStates_;
  size_t maxBytes_;
  size_t bytes_ = 0;
  std::deque<Entry> entries_;
};

}  // namespace zavik
