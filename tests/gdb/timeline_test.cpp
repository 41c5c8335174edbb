// The timeline's bounds: the states kept thin out as the session grows, the first (the
// session's start) always stays, and the state before an instant is the last one at or
// before it.
#include <gtest/gtest.h>

#include "session/timeline.h"

namespace zavik {
namespace {

Timeline::State At(long tick, size_t bytes = 16) { return {tick, static_cast<uint64_t>(tick) * 1000, std::vector<uint8_t>(bytes)}; }

TEST(Timeline, ThinsOutAndKeepsTheStart) {
  Timeline t;
  long kept = 0;
  for (long tick = 0; tick <= 100000; ++tick) {
    if (!t.Due(tick)) continue;
    t.Keep(At(tick));
    ++kept;
    ASSERT_LE(t.Size(), Timeline::MaxStates);
  }
  EXPECT_GT(kept, static_cast<long>(Timeline::MaxStates));
  EXPECT_GT(t.Spacing(), Timeline::FirstSpacing);
  // The start is still there; from any instant the state before it is at most a spacing back.
  ASSERT_TRUE(t.Before(0));
  EXPECT_EQ(t.Before(0)->tick, 0);
  for (uint64_t total : {uint64_t{1}, uint64_t{5'000'000}, uint64_t{99'999'999}}) {
    const Timeline::State* s = t.Before(total);
    ASSERT_TRUE(s);
    EXPECT_LE(s->total, total);
    EXPECT_LT(total - s->total, static_cast<uint64_t>(t.Spacing()) * 1000 * 2);
  }
}

TEST(Timeline, BoundsTheBytes) {
  Timeline t;
  for (long tick = 0; tick <= 40 * 8; tick += 8) t.Keep(At(tick, size_t{8} << 20));
  EXPECT_LE(t.Bytes(), Timeline::MaxBytes);
  EXPECT_EQ(t.Before(0)->tick, 0);
}

TEST(Timeline, GoingOnFromAnEarlierTickForgetsWhatCameAfter) {
  Timeline t;
  for (long tick = 0; tick <= 64; tick += 8) t.Keep(At(tick));
  t.Cut(20, 20500);
  t.Cut(40, 40500);
  t.TruncateAfter(30);
  EXPECT_EQ(t.Before(1'000'000)->tick, 24);
  ASSERT_TRUE(t.CutOf(20));
  EXPECT_EQ(*t.CutOf(20), 20500u);
  EXPECT_FALSE(t.CutOf(40));
  EXPECT_EQ(t.Earlier(t.Before(24000))->tick, 16);
  EXPECT_EQ(t.Earlier(t.Before(0)), nullptr);
}

}  // namespace
}  // namespace zavik
