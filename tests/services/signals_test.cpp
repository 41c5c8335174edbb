// The signal buffer, its rewind records, acknowledgement, waits, the handler frame.
#include "fixture.h"
#include "services/signals.h"

namespace zavik::test {
namespace {

constexpr uint32_t B = 0x1000;  // the buffer's base
constexpr uint32_t EndMark = 0xEEEEEEEE;
constexpr uint32_t Rewind = 0xFFFFFFFF;

class Signals : public ServicesTest {
 protected:
  // A 64-byte buffer at B, and keys 0..0x7E as the signals 1..0x7F.
  void SetUpBuffer(uint32_t size = 64) {
    Init();
    Run(0x100, {0x60, size, B, EndMark, Rewind, 0x00});
    p().svc.SignalDefTable[0] = {Key, 0, 0, 1, 0x7E};
    p().svc.SignalDefTable[1] = {};
  }
  void Post(uint32_t eventClass, uint32_t code) { p().Enter([&] { PostEvent(p(), eventClass, code); }); }
  void Queue(uint32_t value) { p().Enter([&] { QueueSignal(p(), value); }); }
  void Ack(uint32_t consumed) { Run(0x180, {0x18, 0, consumed, 0, 0x00}); }
  const SignalBufferState& Buffer() { return p().svc.SignalBuffer; }
};

TEST_F(Signals, BufferInitWritesTheEndMark) {
  p().svc.SignalDefTable[0] = {Key, 0, 0, 1, 5};
  SetUpBuffer();
  EXPECT_EQ(Peek(B), EndMark);
  Post(Key, 0x41);
  EXPECT_EQ(Peek(B), 0x42u);
  EXPECT_EQ(Peek(B + 4), EndMark);
  EXPECT_EQ(Buffer().Pending, 1);
  EXPECT_EQ(Buffer().WritePos, 4);
}

TEST_F(Signals, PostEventRewindsWithThreeWords) {
  SetUpBuffer();
  for (uint32_t i = 0; i < 13; ++i) {
    Post(Key, i);
    EXPECT_EQ(Peek(B + 4 * i), i + 1);
    Ack(1);
  }
  EXPECT_EQ(Buffer().WritePos, 52);
  Post(Key, 13);
  EXPECT_EQ(Peek(B + 52), Rewind);
  EXPECT_EQ(Peek(B + 56), 3u);
  EXPECT_EQ(Peek(B + 60), EndMark);
  EXPECT_EQ(Peek(B + 64), EndMark);  // the end mark after the record, just past the buffer
  EXPECT_EQ(Peek(B), 14u);
  EXPECT_EQ(Peek(B + 4), EndMark);
  EXPECT_EQ(Buffer().Pending, 4);  // three for the record, one for the signal
  EXPECT_EQ(Buffer().WritePos, 4);
}

TEST_F(Signals, QueueSignalRewindsWithTwoWordsAndNeverDrops) {
  SetUpBuffer();
  for (uint32_t i = 0; i < 13; ++i) Queue(0x40 + i);
  EXPECT_EQ(Buffer().Pending, 13);
  Queue(0x99);
  EXPECT_EQ(Peek(B + 52), Rewind);
  EXPECT_EQ(Peek(B + 56), 2u);
  EXPECT_EQ(Peek(B), 0x99u);
  EXPECT_EQ(Buffer().Pending, 16);  // two for the record, one for the signal
  // A full buffer drops events, but not queued signals.
  Post(Key, 1);
  EXPECT_EQ(Buffer().Pending, 16);
  Queue(0x9A);
  EXPECT_EQ(Buffer().Pending, 17);
}

TEST_F(Signals, RewindPastAMousePositionRunsOverTheEnd) {
  SetUpBuffer();
  p().svc.SignalDefTable[1] = {0x200, 0, 0, 0x80, 0x10};
  p().svc.lastX = 100;
  p().svc.lastY = 200;
  for (uint32_t i = 0; i < 12; ++i) {
    Post(Key, i);
    Ack(1);
  }
  Post(0x201, 2);  // at B+48: the signal and two coordinates, leaving one slot
  EXPECT_EQ(Peek(B + 48), 0x82u);
  EXPECT_EQ(Peek(B + 52), 100u);
  EXPECT_EQ(Peek(B + 56), 200u);
  Ack(3);
  Post(Key, 7);
  EXPECT_EQ(Peek(B + 60), Rewind);
  EXPECT_EQ(Peek(B + 64), 3u);
  EXPECT_EQ(Peek(B + 68), EndMark);
  EXPECT_EQ(Peek(B), 8u);
}

TEST_F(Signals, EventsAreDroppedByGroupRules) {
  SetUpBuffer();
  p().svc.SignalDefTable[1] = {0x200, 0, 0, 0x80, 0x10};
  p().svc.SignalDefTable[2] = {0x10, 5, 0, 0x300, 0};
  struct Case {
    const char* what;
    bool emu;
    int pendingBefore;
    uint32_t eventClass, code;
    bool kept;
  };
  const Case cases[] = {
      {"key", true, 0, Key, 3, true},
      {"key, paused", false, 0, Key, 3, false},
      {"mouse, paused", false, 0, 0x200, 1, false},
      {"timer, paused", false, 0, 0x10, 5, true},
      {"mouse position, 5 pending", true, 5, 0x201, 1, false},
      {"mouse position, 4 pending", true, 4, 0x201, 1, true},
      {"no definition", true, 0, 0x10, 6, false},
      {"outside the range", true, 0, Key, 0x7F, false},
      {"last code of the range", true, 0, Key, 0x7E, true},
  };
  for (const Case& c : cases) {
    p().svc.SignalBuffer.Pending = c.pendingBefore;
    p().svc.SignalBuffer.WritePos = 0;
    p().run.SetToggle(TEmu, c.emu);
    Post(c.eventClass, c.code);
    EXPECT_EQ(Buffer().Pending > c.pendingBefore, c.kept) << c.what;
  }
}

TEST_F(Signals, BeforeBufferInitEventsDropButQueuedSignalsLandAtZero) {
  Init();
  p().svc.SignalDefTable[0] = {Key, 0, 0, 1, 0x7E};
  p().cpu.SegRegs[DS] = 15;
  Post(Key, 1);
  EXPECT_EQ(Buffer().Pending, 0);
  Queue(0x77);
  // The rewind record at 0 and 4, then the signal over it at 0 and the end mark at 4.
  EXPECT_EQ(Peek(0), 0x77u);
  EXPECT_EQ(Peek(4), Buffer().EndMark);
  EXPECT_EQ(Buffer().Pending, 3);
  EXPECT_EQ(Buffer().WritePos, 4);
}

TEST_F(Signals, SignalLogLines) {
  SetUpBuffer();
  p().con.Set(TSignal, true);
  for (uint32_t i = 0; i < 13; ++i) Queue(i);
  Queue(0xAB);
  EXPECT_EQ(p().con.Log.Line(0), "SendSignal:000000AB");
  EXPECT_EQ(p().con.Log.Line(1), "SendSignal: rewind");
  EXPECT_EQ(p().con.Log.Line(2), "SendSignal:00000002");
  EXPECT_EQ(p().con.Log.Line(3), "SendSignal:FFFFFFFF");
}

TEST_F(Signals, AcknowledgingTooMuchIsAnUnderRun) {
  SetUpBuffer();
  Post(Key, 1);
  Run(0x200, {0x18, 0x01, 2, 0, 0x0F, 0x00});
  EXPECT_EQ(p().con.Log.Line(0), "Signal error: Buffer under run.");
  EXPECT_FALSE(Emu());
  EXPECT_TRUE(Step());
  EXPECT_EQ(Buffer().Pending, 1);
  EXPECT_EQ(p().svc.WaitMode, 0);
  EXPECT_FALSE(p().svc.ResumePending);
  EXPECT_EQ(Ebx(), 0x210u);
}

TEST_F(Signals, WaitForASignalEndsAndTheListResumes) {
  SetUpBuffer();
  Post(Key, 1);
  // Acknowledge nothing and wait for a signal; the rest of the list is TimerTag, the end.
  Run(0x200, {0x18, 0x01, 0, 0, 0x70, 5, 0x00});
  EXPECT_TRUE(p().svc.ResumePending);
  EXPECT_EQ(Ebx(), 0x210u);
  p().Enter([&] { EXPECT_FALSE(WaitCheck(p())); });
  p().Enter([&] { ResumeStep(p()); });
  EXPECT_FALSE(p().svc.ResumePending);
  EXPECT_EQ(Ebx(), 0x21Cu);
}

TEST_F(Signals, ResumedListMayWaitAgain) {
  SetUpBuffer();
  Run(0x200, {0x18, 0x01, 0, 0, 0x18, 0x01, 0, 0, 0x00});
  Post(Key, 1);
  p().Enter([&] { EXPECT_FALSE(WaitCheck(p())); });
  p().Enter([&] { ResumeStep(p()); });
  // The second acknowledgement starts a wait of its own, with its own resumption.
  EXPECT_EQ(Ebx(), 0x220u);
  EXPECT_TRUE(p().svc.ResumePending);
  p().Enter([&] { EXPECT_FALSE(WaitCheck(p())); });
  p().Enter([&] { ResumeStep(p()); });
  EXPECT_EQ(Ebx(), 0x224u);
  EXPECT_FALSE(p().svc.ResumePending);
}

// Ticks of the wait check until it lets the tick go on.
int TicksWaited(Player& p, int limit) {
  int n = 0;
  bool waiting = true;
  while (waiting && n < limit) {
    p.Enter([&] { waiting = WaitCheck(p); });
    if (waiting) ++n;
  }
  return n;
}

TEST_F(Signals, WaitCounts) {
  SetUpBuffer();
  struct Case {
    uint32_t options, low, middle, high;
    int ticks;  // ticks that end early; 1000: still waiting after that many
  };
  const Case cases[] = {
      {0x0F, 0, 1, 0, 124},                    // WaitCount 500, four per tick
      {0x0F, 0x80000000, 0, 0, 62},            // half a second counts 250
      {0x0F, 0, 5000, 0, 1000},                // middle cut to 4095: 2047500 counts
      {0x03, 0, 0, 0, 1000},                   // no time: waits for a signal only
      {0x02, 0, 0, 0, 1000},                   // nothing ends it
  };
  for (const Case& c : cases) {
    p().svc.WaitCount = 0;
    p().svc.WaitMode = 0;
    if (c.options & 4)
      Run(0x300, {0x18, c.options, 0, 0, c.low, c.middle, c.high, 0x00});
    else
      Run(0x300, {0x18, c.options, 0, 0, 0x00});
    EXPECT_EQ(TicksWaited(p(), 1000), c.ticks) << std::hex << c.options << " " << c.middle;
    p().svc.ResumePending = false;
  }
  EXPECT_EQ(p().svc.WaitMode, 2);
}

TEST_F(Signals, TimedWaitOf500LastsFor125Ticks) {
  SetUpBuffer();
  Run(0x300, {0x18, 0x0F, 0, 0, 0, 1, 0, 0x00});
  EXPECT_EQ(p().svc.WaitCount, 500);
  // 124 ticks end early; the 125th brings the count to 0 and goes on.
  EXPECT_EQ(TicksWaited(p(), 1000), 124);
  // A signal ends a timed wait at once.
  Run(0x300, {0x18, 0x0F, 0, 0, 0, 1, 0, 0x00});
  EXPECT_EQ(TicksWaited(p(), 10), 10);
  Post(Key, 1);
  EXPECT_EQ(TicksWaited(p(), 10), 0);
}

TEST_F(Signals, HandlerEntryPushesTheFrameOncePerCredit) {
  SetUpBuffer();
  Machine& m = p().cpu;
  m.Regs = {0x10, 0x11, 0x12, 0x13, 0x8000, 0x15, 0x16, 0x17};
  m.SegRegs = {15, 7, 15, 15, 14, 13};
  m.EIP = 0x4321;
  m.EFLAGS = 0x246;
  Run(0x300, {0x10, 0x600, 7, 0x18, 0, 0, 1, 0x00});  // handler, and one credit
  m.Regs[EBX] = 0x13;
  Post(Key, 1);
  Post(Key, 2);
  p().Enter([&] { SignalDeliveryStep(p()); });
  EXPECT_EQ(m.EIP, 0x600u);
  EXPECT_EQ(m.SegRegs[CS], 7);
  EXPECT_EQ(m.Regs[ESP], 0x8000 - 60);
  const uint32_t expected[15] = {15, 15, 14, 13, 0x17, 0x16, 0x15, 0x8000 - 32, 0x13, 0x12, 0x11, 0x10, 0x4321, 7, 0x246};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(Peek(0x8000 - 60 + 4 * i), expected[i]) << i;
  EXPECT_EQ(p().svc.HandlerCredit, 0);
  // No credit left: the next pending signal waits.
  p().Enter([&] { SignalDeliveryStep(p()); });
  EXPECT_EQ(m.Regs[ESP], 0x8000 - 60);
}

}  // namespace
}  // namespace zavik::test
