// A live session's past run again (the desktop's going back under gdb): the ticks since the
// start of the past come again with the keys and the clock readings they had, so that
// going back to an instant finds the machine as it stood then, although the host's clock
// has moved on since.
#include <gtest/gtest.h>

#include "display/keyboard.h"
#include "services/state.h"
#include "session/input.h"
#include "session/live_ticks.h"
#include "session/record.h"
#include "session/time_travel.h"
#include "support/testkit.h"

namespace zavik {
namespace {

struct Instant {
  uint64_t total = 0;
  std::array<int32_t, 8> regs{};
  uint32_t eip = 0;
  int32_t clockMs = 0;
  std::string data;
};

Instant Now(const Player& p, const TimeTravel& past) {
  return {past.Total(), p.cpu.Regs, p.cpu.EIP, p.svc.ClockMs, DigestsOf(p).data};
}

TEST(LiveTicks, GoingBackRunsTheTicksAgainWithTheirKeysAndClockReadings) {
  HeadlessHost host;
  host.messages = nullptr;
  Player p(host, ZAVIK_RUN, std::string(ZAVIK_BUILD_DIR) + "/examples/demo.bin");
  p.Start();
  ASSERT_FALSE(p.Ended());
  bool held = false;
  LiveTicks ticks(p, {.now = [&] { return host.virtualSeconds; },
                      .hold = [&](double t) {
                        held = true;
                        host.virtualSeconds = t;
                      },
                      .release = [&] { held = false; }});
  TimeTravel past(p, ticks);
  ticks.Start(past);

  // Live: an uneven clock, keys now and then; the instant after tick 40 is kept.
  constexpr int Keys[] = {VkUp, VkRight, VkDown, VkLeft};
  Instant kept;
  for (int tick = 0; tick < 90 && !p.Ended(); ++tick) {
    host.virtualSeconds += 0.013 + 0.001 * (tick % 17);
    SendInput(p, {.kind = InputKind::ClockRefresh});
    if (tick % 11 == 3) {
      SendInput(p, {.kind = InputKind::KeyDown, .slot = 0, .code = Keys[(tick / 11) % 4]});
      SendInput(p, {.kind = InputKind::KeyUp, .slot = 0, .code = Keys[(tick / 11) % 4]});
    }
    const uint64_t before = past.Total();
    SendInput(p, {.kind = InputKind::Tick});
    if (tick >= 40 && kept.total == 0 && past.Total() > before) kept = Now(p, past);
  }
  ASSERT_FALSE(p.Ended());
  ASSERT_GT(kept.total, 0u) << "no tick ran instructions";
  ASSERT_GT(ticks.Logged(), 0u);
  const Instant last = Now(p, past);
  ASSERT_NE(last.data, kept.data) << "the guest did not change its memory after the instant";

  ASSERT_TRUE(past.GoBackTo(kept.total));
  EXPECT_TRUE(held) << "the clock was not held while the past ran again";
  ticks.WentBack();
  EXPECT_FALSE(held);
  const Instant back = Now(p, past);
  EXPECT_EQ(back.total, kept.total);
  EXPECT_EQ(back.regs, kept.regs);
  EXPECT_EQ(back.eip, kept.eip);
  EXPECT_EQ(back.clockMs, kept.clockMs);
  EXPECT_EQ(back.data, kept.data);
}

}  // namespace
}  // namespace zavik
