// The guest timer on the virtual clock, its questions and refusals, and the clock.
#include "fixture.h"

#include "services/timer.h"

namespace zavik::test {
namespace {

constexpr uint32_t B = 0x1000;

class Timer : public ServicesTest {
 protected:
  // A signal buffer, and timer codes 0..0xFF as the signals 0x500...
  void SetUp() override {
    // The buffer has to exist before a timer fires, because events posted earlier are dropped.
    Init();
    Run(0x100, {0x60, 256, B, 0, 0xFFFFFFFF, 0x00});
    // The signal is 0x500 plus the timer code, so code 7 arrives as 0x507.
    p().svc.SignalDefTable[0] = {0x10, 0, 0, 0x500, 0xFF};
    p().svc.SignalDefTable[1] = {};
  }
  // Sets the host's seconds since midnight and refreshes ClockMs from them. No tick runs, so an
  // expiry shows only after Check().
  void Clock(double seconds) {
    host().virtualSeconds = seconds;
    p().Timer2();
  }
  void Check() { p().Enter([&] { TimerExpiryCheck(p()); }); }
  // Nothing here acknowledges signals, so the count only grows, by one for each expiry.
  int Signals() { return p().svc.SignalBuffer.Pending; }
};

TEST_F(Timer, FiresAtTheFirstTickAtWhichTheClockHasReachedIt) {
  Clock(100.0);
  ASSERT_EQ(p().svc.ClockMs, 100000);
  // Time base, disarm, arm with 2.5 s (low 2^31 is half a second).
  Run(0x200, {0x78, 0x33, 7, 0x80000000, 2, 0, 0x00});
  // 100000 + 2 * 1000 + 500.
  EXPECT_EQ(p().svc.TimerDue, 102500);
  EXPECT_TRUE(p().svc.TimerArmed);
  // One millisecond short; the next step shows that a clock equal to the due time already counts
  // as reached.
  Clock(102.499);
  Check();
  EXPECT_EQ(Signals(), 0);
  Clock(102.500);
  Check();
  EXPECT_EQ(Signals(), 1);
  EXPECT_EQ(Peek(B), 0x507u);
  EXPECT_FALSE(p().svc.TimerArmed);
  Check();
  EXPECT_EQ(Signals(), 1);  // one-shot
}

TEST_F(Timer, TimeBaseBeforeTheFirstRefreshIsTheTimeOfDay) {
  ASSERT_EQ(p().svc.ClockMs, 0);  // no refresh yet
  Run(0x200, {0x78, 0x33, 7, 0x80000000, 0, 0, 0x00});
  // The base is noon, 43200000 ms, and not the 0 still in ClockMs; the check below therefore finds
  // the timer not yet due.
  EXPECT_EQ(p().svc.TimerDue, 12 * 3600 * 1000 + 500);
  Check();
  EXPECT_EQ(Signals(), 0);
}

TEST_F(Timer, RunsThroughTicksOfTheVirtualClock) {
  host().virtualSeconds = 10.0;
  rig().Ticks(1);
  Run(0x200, {0x78, 0x32, 1, 0, 1, 0, 0x00});  // one second from now
  const int32_t due = p().svc.TimerDue;
  EXPECT_EQ(due, p().svc.ClockMs + 1000);
  int ticks = 0;
  // The limit ends the loop if the timer never fires.
  while (Signals() == 0 && ticks < 100) {
    rig().Ticks(1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 50);  // 20 ms a tick
  EXPECT_GE(p().svc.ClockMs, due);
}

TEST_F(Timer, Intervals) {
  struct Case {
    uint32_t options, low, middle, high;
    int32_t due;
  };
  // Option 0x12 sets no time base, so the due time is the interval itself. Only the top ten bits
  // of the low part matter: 0xFFC00000 is 1023/1024 s, or 999 ms after truncation. The middle part
  // is signed, so 0xFFFFFFFF is -1 s and escapes the cut to 1023.
  const Case cases[] = {
      {0x12, 0, 0, 1, 1023000},             // any high part: 1023 s
      {0x12, 0, 5000, 0, 1023000},          // whole seconds cut to 1023
      {0x12, 0xFFC00000, 1023, 0, 1023999},  // 1023 + 1023/1024 s
      {0x12, 0x00400000, 0, 0, 0},          // 1/1024 s truncates to 0 ms
      {0x12, 0, 0xFFFFFFFF, 0, -1000},      // negative: a due time in the past
  };
  for (const Case& c : cases) {
    // Arming a running timer would shut the player down. Clearing the due time matters as well:
    // the first two cases expect the same value, so a leftover could pass for a result.
    p().svc.TimerArmed = false;
    p().svc.TimerDue = 0;
    Run(0x200, {0x78, c.options, 1, c.low, c.middle, c.high, 0x00});
    EXPECT_EQ(p().svc.TimerDue, c.due) << std::hex << c.low << " " << c.middle;
  }
}

TEST_F(Timer, ArmingWithoutIntervalRightAfterStartUpExpiresAtOnce) {
  Clock(1.0);
  Run(0x200, {0x78, 0x02, 9, 0x00});
  // Neither base nor interval is given, so the due time stays 0, which a clock of 1000 has already
  // passed.
  EXPECT_EQ(p().svc.TimerDue, 0);
  Check();
  EXPECT_EQ(Peek(B), 0x509u);
}

TEST_F(Timer, CloseComplainsOnlyWhileArmed) {
  Run(0x200, {0x74, 0x00});
  EXPECT_TRUE(Emu());
  Run(0x200, {0x78, 0x02, 1, 0x74, 0x0F, 0x00});
  EXPECT_EQ(TopLine(), "TimerClose: Timer is active.");
  EXPECT_FALSE(Emu());
  EXPECT_TRUE(Step());
  EXPECT_TRUE(p().svc.TimerArmed);
  // Six dwords from 0x200 end at 0x218: the complaint pauses the run but does not cut the list
  // short.
  EXPECT_EQ(Ebx(), 0x218u);  // the list went on
}

TEST_F(Timer, ReArmingWithDisarmIsFineButANewBaseOnARunningTimerShutsDown) {
  // 0x13 is 0x12 with the disarm bit 0x01, which is what allows the second call while the first
  // timer runs.
  Run(0x200, {0x78, 0x12, 1, 0, 5, 0, 0x78, 0x13, 2, 0, 5, 0, 0x00});
  EXPECT_FALSE(p().Ended());
  EXPECT_EQ(p().svc.TimerSignal, 2u);
  // The disarm bit does not help here: 0x20, the new base, is refused while the timer is armed.
  Run(0x200, {0x78, 0x21, 1, 0x00});
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "タイマ作動中に時間基点を変更しようとしました。\nタイマ設定で中断されました。");
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 0);
}

TEST_F(Timer, ArmingARunningTimerShutsDown) {
  Run(0x200, {0x78, 0x02, 1, 0x78, 0x02, 1, 0x00});
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 0);
}

TEST_F(Timer, TimeDifferenceQueryIsAskedUntilAcceptedOnce) {
  host().answerYes = true;
  Run(0x200, {0x78, 0x82, 0, 0, 1, 2, 3, 0x78, 0x82, 0, 0, 1, 2, 3, 0x00});
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "タイマ時間差取得には対応していません\n無視しますか？");
  // Each query takes seven dwords, and the end makes fifteen: 0x200 + 60 = 0x23C. The second query
  // is read in full although it asks nothing.
  EXPECT_EQ(Ebx(), 0x200u + 15 * 4);
  EXPECT_FALSE(p().Ended());
}

TEST_F(Timer, TimeDifferenceSettingIsAskedEveryTime) {
  host().answerYes = true;
  Run(0x200, {0x78, 0x81, 0, 0, 1, 2, 3, 0x78, 0x81, 0, 0, 1, 2, 3, 0x00});
  EXPECT_EQ(host().boxes.size(), 2u);
  EXPECT_FALSE(p().Ended());
  host().answerYes = false;
  Run(0x200, {0x78, 0x81, 0, 0, 1, 2, 3, 0x00});
  // Two accepted questions, the refused third one and the notice that follows it.
  ASSERT_EQ(host().boxes.size(), 4u);
  EXPECT_EQ(host().boxes[3], "タイマ時間差設定で中断されました。");
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 0);
}

TEST_F(Timer, TimeDifferenceQueryAnsweredNoShutsDown) {
  Run(0x200, {0x78, 0x82, 0, 0, 1, 2, 3, 0x00});
  // The question comes first and the notice second; a refusal leaves no acceptance behind.
  ASSERT_EQ(host().boxes.size(), 2u);
  EXPECT_EQ(host().boxes[1], "タイマ時間差取得で中断されました。");
  EXPECT_TRUE(p().Ended());
  EXPECT_FALSE(p().svc.TimerDiffAccepted);
}

TEST_F(Timer, OtherTimeFunctionsShutDown) {
  Run(0x200, {0x78, 0x85, 0, 0, 0x00});
  // One box only: unlike 0x81 and 0x82, this option offers no choice to ignore it.
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "このタイマ時間ファンクションは対応していません。\napi=0x78\nopt=0x85)");
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 0);
}

TEST_F(Timer, ClockKeepsCountingPastMidnight) {
  Clock(86399.5);
  Run(0x200, {0x78, 0x33, 3, 0, 1, 0, 0x00});  // one second: due half a second after midnight
  EXPECT_EQ(p().svc.TimerDue, 86400500);
  // The fall from 86399.5 to 0.1 counts as a new day and adds 86400000 ms, so the due time stays
  // comparable across midnight.
  Clock(0.1);
  EXPECT_EQ(p().svc.ClockMs, 86400100);
  Check();
  EXPECT_EQ(Signals(), 0);
  Clock(0.5);
  Check();
  EXPECT_EQ(Signals(), 1);
  // A small step back of the host's clock is no new day.
  Clock(0.4);
  EXPECT_EQ(p().svc.ClockMs, 86400400);
  Clock(86399.0);
  Clock(1.0);
  // The fall from 86399.0 to 1.0 is the second midnight, hence two whole days.
  EXPECT_EQ(p().svc.ClockMs, 2 * 86400000 + 1000);
}

}  // namespace
}  // namespace zavik::test
