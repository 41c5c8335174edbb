/*
 * Push appends at the back and evicts from the front, StepBack trims the back, and bytes_ follows
 * both.
 */
#include "session/snapshot_ring.h"

namespace zavik {

void RewindRing::Push(long tick, std::vector<uint8_t> state) {
  bytes_ += state.size();
  entries_.push_back({tick, std::move(state)});
  while (!entries_.empty() && (entries_.size() > maxStates_ || bytes_ > maxBytes_)) {
    bytes_ -= entries_.front().state.size();
    entries_.pop_front();
  }
}

std::optional<RewindRing::Entry> RewindRing::StepBack(long tick) {
  // From tick 120 the limit is 70: a state at 100 is dropped, one at 50 is returned.
  while (!entries_.empty() && entries_.back().tick > tick - RewindEveryTicks) {
    bytes_ -= entries_.back().state.size();
    entries_.pop_back();
  }
  if (entries_.empty()) return std::nullopt;
  return entries_.back();
}

void RewindRing::Clear() {
  entries_.clear();
  bytes_ = 0;
}

}  // namespace zavik
