// Rewind: states kept once a second; three steps back from a run of six seconds give the
// run as it was at three seconds, and it goes on as the straight run does from there.
#include <gtest/gtest.h>

#include "session/input.h"
#include "session/snapshot.h"
#include "session/snapshot_ring.h"
#include "support/testkit.h"

namespace zavik {
namespace {

const std::string Demo = std::string(ZAVIK_BUILD_DIR) + "/examples/demo.bin";
constexpr int VkUp = 0x26, VkRight = 0x27, VkDown = 0x28;

// The demo, with a key at some ticks; states pushed into a ring once a second.
struct Session {
  test::Rig rig{Demo};
  // Counts the ticks the demo has run. The keys and the kept states are placed by it, so a step
  // back must set it together with the player.
  long tick = 0;
  RewindRing ring;
  SaveOptions options{.withLog = false, .checkModuleFiles = false, .compression = 1};

  // Down and up are both applied before the next tick runs, so the demo sees a whole key press
  // within one tick.
  void Key(int vk) {
    ApplyInput(rig.p(), {.kind = InputKind::KeyDown, .code = vk});
    ApplyInput(rig.p(), {.kind = InputKind::KeyUp, .code = vk});
  }
  // Keys hang on the absolute tick, so a session put back to 150 presses VkDown at 200 again, just
  // as the straight run does.
  void RunTo(long until) {
    for (; tick < until; ++tick) {
      if (tick == 10) Key(VkUp);
      if (tick == 49) Key(VkRight);
      if (tick == 200) Key(VkDown);
      rig.Ticks(1);
      // Saved after the tick has run, hence `tick + 1`: the state under 50 is the one with 50
      // ticks behind it.
      if (RewindRing::Due(tick + 1)) ring.Push(tick + 1, SaveState(rig.p(), {rig.host.virtualSeconds, 0}, options));
    }
  }
  void StepBack() {
    const std::optional<RewindRing::Entry> e = ring.StepBack(tick);
    ASSERT_TRUE(e.has_value());
    HostClock clock;
    LoadNotes notes;
    std::string error;
    ASSERT_TRUE(LoadState(rig.p(), e->state.data(), e->state.size(), clock, notes, error)) << error;
    // LoadState only hands the clock back; the host has to be set to it, or the run would go on at
    // the later time.
    rig.host.virtualSeconds = clock.timeOfDay;
    tick = e->tick;
  }
};

std::vector<Rgb> Pixels(Player& p) {
  std::vector<Rgb> out;
  Surface& s = p.disp.WindowTable[0].form->Scr();
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

void ExpectSame(Player& a, Player& b) {
  EXPECT_EQ(a.cpu.DataMemory.bytes, b.cpu.DataMemory.bytes);
  EXPECT_EQ(a.cpu.Regs, b.cpu.Regs);
  EXPECT_EQ(a.cpu.EIP, b.cpu.EIP);
  EXPECT_EQ(a.cpu.InstrCount, b.cpu.InstrCount);
  EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST(Rewind, ThreeStepsBackFromSixSecondsIsTheRunAtThreeSeconds) {
  Session straight;
  straight.RunTo(150);
  Session rewound;
  rewound.RunTo(300);
  // The runs must differ here, or the comparison after the steps would pass even if stepping back
  // did nothing.
  ASSERT_NE(rewound.rig.p().cpu.DataMemory.bytes, straight.rig.p().cpu.DataMemory.bytes);
  // From 300 the steps land on 250, 200 and 150, as a state less than 50 ticks back is passed
  // over.
  for (int i = 0; i < 3; ++i) rewound.StepBack();
  EXPECT_EQ(rewound.tick, 150);
  ExpectSame(straight.rig.p(), rewound.rig.p());
  straight.RunTo(260);
  rewound.RunTo(260);
  ExpectSame(straight.rig.p(), rewound.rig.p());
}

TEST(Rewind, TheRingKeepsTheLastMinuteWithinItsMemoryBound) {
  struct Case {
    const char* name;
    size_t states, bytes, stateSize;
    size_t kept;
  };
  const Case cases[] = {
      {"by count", 60, 1 << 20, 100, 60},
      {"by memory", 60, 1000, 300, 3},
      {"one too large", 60, 100, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RewindRing ring(c.states, c.bytes);
    // A hundred pushes, at 50 to 5000. With 1000 bytes and states of 300, three fit (900) and a
    // fourth would make 1200.
    for (long t = 50; t <= 50 * 100; t += 50) ring.Push(t, std::vector<uint8_t>(c.stateSize));
    EXPECT_EQ(ring.Size(), c.kept);
    EXPECT_LE(ring.Bytes(), c.bytes);
    if (c.kept > 0) {
      EXPECT_EQ(ring.StepBack(5010)->tick, 4950);
    }
  }
}

TEST(Rewind, AStepGoesBackAtLeastASecondAndDropsWhatCameAfter) {
  RewindRing ring;
  for (long t = 50; t <= 300; t += 50) ring.Push(t, {static_cast<uint8_t>(t / 50)});
  EXPECT_EQ(ring.StepBack(320)->tick, 250);  // 300 is only 20 ticks back
  EXPECT_EQ(ring.StepBack(250)->tick, 200);
  // The entry stepped to stays in the ring: 50, 100, 150 and 200 are left.
  EXPECT_EQ(ring.Size(), 4u);
  EXPECT_EQ(ring.StepBack(50), std::nullopt);
}

}  // namespace
}  // namespace zavik
