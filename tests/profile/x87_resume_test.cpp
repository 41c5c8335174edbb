// A float-heavy profile guest (guests/x87_ticks.asm: some 130 ticks of square roots, sines,
// divides, arctangents, comparisons and remainders under changing rounding controls) ends
// bit for bit as its straight run does when it is saved midway and loaded again, when a
// rewind steps back and it runs forward again, and when a recording of it is replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/cpu.h"
#include "session/snapshot.h"
#include "session/snapshot_ring.h"
#include "program_run.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::Guest;
using test::Slurp;
using test::TempDir;

using Result = test::ProgramResult;
using test::Q;
using test::RunProgram;

constexpr int Orderly = 0, TickLimit = 3;
constexpr int Chunks = 64;  // the guest's lines of output

// The guest's unit at its end: rounding upwards (the last round's control word), x alone on
// the stack.
void ExpectTheGuestsEnd(const fpu::FpuState& f) {
  EXPECT_EQ(f.control, 0x0B7F);
  EXPECT_EQ(f.Top(), 7);
  EXPECT_EQ(f.TagOf(7), fpu::TagValid);
  EXPECT_EQ(f.tags | 0xC000, 0xFFFF);
}

void ExpectSame(Player& a, Player& b) {
  EXPECT_EQ(a.cpu.Fpu, b.cpu.Fpu);
  EXPECT_EQ(a.cpu.Regs, b.cpu.Regs);
  EXPECT_EQ(a.cpu.EIP, b.cpu.EIP);
  EXPECT_EQ(a.cpu.EFLAGS, b.cpu.EFLAGS);
  EXPECT_EQ(a.cpu.InstrCount, b.cpu.InstrCount);
  EXPECT_EQ(a.cpu.DataMemory.bytes, b.cpu.DataMemory.bytes);
}

// A state file of zavik-run's put into a player of the image.
void LoadStateFile(test::Rig& rig, const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadStateFile(path, bytes, error)) << error;
  HostClock clock;
  LoadNotes notes;
  ASSERT_TRUE(LoadState(rig.p(), bytes.data(), bytes.size(), clock, notes, error)) << error;
}

TEST(X87Resume, ARunSavedMidwayAndLoadedEndsAsTheStraightRunDoes) {
  const std::string dir = TempDir("x87_resume");
  const std::string image = Guest("x87_ticks");
  const Result straight = RunProgram(ZAVIK_RUN, {"--ticks", "1000", "--output", Q(dir + "/straight.out"),
                                                 "--save-state", Q(dir + "/straight.state"), Q(image)});
  ASSERT_EQ(straight.status, Orderly) << straight.err;
  const Result first = RunProgram(ZAVIK_RUN, {"--ticks", "60", "--output", Q(dir + "/first.out"),
                                              "--save-state", Q(dir + "/middle.state"), Q(image)});
  ASSERT_EQ(first.status, TickLimit) << first.err;
  const Result rest = RunProgram(ZAVIK_RUN, {"--load-state", Q(dir + "/middle.state"), "--ticks", "1000", "--output",
                                             Q(dir + "/rest.out"), "--save-state", Q(dir + "/resumed.state"), Q(image)});
  ASSERT_EQ(rest.status, Orderly) << rest.err;

  const std::string whole = Slurp(dir + "/straight.out"), before = Slurp(dir + "/first.out");
  ASSERT_EQ(std::count(whole.begin(), whole.end(), '\n'), Chunks) << whole;
  ASSERT_GT(before.size(), 0u);
  ASSERT_LT(before.size(), whole.size());  // the state was taken in the middle of the work
  EXPECT_EQ(before + Slurp(dir + "/rest.out"), whole);
  test::Rig resumed(image), straightEnd(image);
  LoadStateFile(resumed, dir + "/resumed.state");
  LoadStateFile(straightEnd, dir + "/straight.state");
  ExpectSame(straightEnd.p(), resumed.p());
  ExpectTheGuestsEnd(resumed.p().cpu.Fpu);
}

// The guest, states pushed into a rewind ring at its due ticks.
struct Session {
  test::Rig rig{Guest("x87_ticks")};
  long tick = 0;
  RewindRing ring;
  SaveOptions options{.withLog = false, .checkModuleFiles = false, .compression = 1};

  void RunTo(long until) {
    for (; tick < until && !rig.p().Ended(); ++tick) {
      rig.Ticks(1);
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
    rig.host.virtualSeconds = clock.timeOfDay;
    tick = e->tick;
  }
};

TEST(X87Resume, ARewindStepBackThenForwardEndsAsTheStraightRunDoes) {
  Session straight;
  straight.RunTo(50);
  ASSERT_NE(straight.rig.p().cpu.Fpu.control, fpu::InitialControl);  // a rounding control of the guest's
  Session rewound;
  rewound.RunTo(110);
  ASSERT_NE(rewound.rig.p().cpu.Fpu, straight.rig.p().cpu.Fpu);
  rewound.StepBack();  // 100 is less than a second back: to 50
  ASSERT_EQ(rewound.tick, 50);
  ExpectSame(straight.rig.p(), rewound.rig.p());
  straight.RunTo(1000);
  rewound.RunTo(1000);
  ASSERT_TRUE(straight.rig.p().Ended());
  ASSERT_TRUE(rewound.rig.p().Ended());
  ExpectSame(straight.rig.p(), rewound.rig.p());
  ExpectTheGuestsEnd(rewound.rig.p().cpu.Fpu);
}

// The recording's end names the unit's digest; a replay checks it: with another digest in
// its place the replay is not identical.
TEST(X87Resume, ARecordingReplaysIdenticallyWithTheUnitsDigest) {
  const std::string dir = TempDir("x87_recording");
  const std::string recording = dir + "/x87.rec";
  const Result recorded = RunProgram(ZAVIK_DESKTOP, {"--record", Q(recording), Q(Guest("x87_ticks"))});
  ASSERT_EQ(recorded.status, Orderly) << recorded.err;
  const std::string text = Slurp(recording);
  const size_t at = text.find(" digest x87 ");
  ASSERT_NE(at, std::string::npos) << text;

  const Result replayed = RunProgram(ZAVIK_RUN, {"--replay", Q(recording)});
  EXPECT_EQ(replayed.status, Orderly) << replayed.err;
  EXPECT_NE(replayed.out.find("replay: identical"), std::string::npos) << replayed.out << replayed.err;

  std::string other = text;
  const size_t digit = at + std::string(" digest x87 ").size();
  other[digit] = other[digit] == '0' ? '1' : '0';
  const std::string altered = dir + "/altered.rec";
  std::ofstream(altered) << other;
  const Result refused = RunProgram(ZAVIK_RUN, {"--replay", Q(altered)});
  EXPECT_NE(refused.status, Orderly);
  EXPECT_EQ(refused.out.find("replay: identical"), std::string::npos) << refused.out;
  EXPECT_NE(refused.err.find("the end of the run differs from the recorded end"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace zavik
