/*
 * Holds the saved states in a vector ordered by tick and the early tick ends in a map keyed by
 * tick. Keep appends only later ticks and thins past the limits, while TruncateAfter drops from
 * the back, so the lookups can rely on the order. Pointers returned by Before, Earlier and CutOf
 * point into these containers: copy what is needed before changing the timeline.
 */
#include "session/timeline.h"

#include <algorithm>

namespace zavik {

void Timeline::Clear() {
  states_.clear();
  cuts_.clear();
  spacing_ = FirstSpacing;
  bytes_ = 0;
}

bool Timeline::Due(long tick) const {
  if (states_.empty()) return true;
  return tick > states_.back().tick && tick % spacing_ == 0;
}

void Timeline::Keep(State state) {
  if (!states_.empty() && state.tick <= states_.back().tick) return;
  bytes_ += state.bytes.size();
  states_.push_back(std::move(state));
  if (states_.size() > MaxStates || bytes_ > MaxBytes) Thin();
}

// Keeps the first state and those on the doubled spacing.
void Timeline::Thin() {
  // Going from spacing 8 to 16, states at ticks 0, 8, 16 and 24 leave 0 and 16. Each size is added
  // before the move, which empties the source.
  spacing_ *= 2;
  std::vector<State> kept;
  bytes_ = 0;
  for (size_t i = 0; i < states_.size(); ++i) {
    if (i != 0 && states_[i].tick % spacing_ != 0) continue;
    bytes_ += states_[i].bytes.size();
    kept.push_back(std::move(states_[i]));
  }
  states_ = std::move(kept);
}

const Timeline::State* Timeline::Before(uint64_t total) const {
  const State* found = nullptr;
  for (const State& s : states_) {
    if (s.total > total) break;
    found = &s;
  }
  return found;
}

const Timeline::State* Timeline::Earlier(const State* state) const {
  if (!state || state == states_.data()) return nullptr;
  return state - 1;
}

const uint64_t* Timeline::CutOf(long tick) const {
  const auto it = cuts_.find(tick);
  return it == cuts_.end() ? nullptr : &it->second;
}

void Timeline::TruncateAfter(long tick) {
  while (!states_.empty() && states_.back().tick > tick) {
    bytes_ -= states_.back().bytes.size();
    states_.pop_back();
  }
  // The cut of `tick` itself goes too, since that tick runs anew; the state taken at its start
  // stays valid.
  cuts_.erase(cuts_.lower_bound(tick), cuts_.end());
}

}  // namespace zavik
