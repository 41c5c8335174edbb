// The decoded blocks against the reference loop (which fetches and dispatches every
// instruction from its bytes): the example programs, C programs (also as legacy images,
// under the legacy rules) and third-party libraries built for the player run on both,
// side by side, and after every step the two players' states (registers, flags, the
// count, the trace ring, the instruction bytes, memory, windows and log), the end digests
// and the caption must be the same byte for byte. The steps are ticks, and runs of an odd
// number of instructions that end inside blocks.
#include <gtest/gtest.h>

#include "display/keyboard.h"
#include "session/input.h"
#include "session/record.h"
#include "session/snapshot.h"
#include "session/snapshot_state.h"
#include "support/sanitizer.h"
#include "support/testkit.h"

namespace zavik {
namespace {

struct Program {
  const char* name;
  const char* path;  // under the build folder
  int ticks;
  int least;         // the instructions it runs at the least (a windowed program waits)
  int upKeyAt = 0;   // the tick before which the up key is pressed (the demo starts on it)
};

void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }

// Both players' state bytes, compared with a message that names the step.
void ExpectSame(test::Rig& blocks, test::Rig& reference, const std::string& step) {
  const HostClock clock;
  const Machine& a = blocks.p().cpu;
  const Machine& b = reference.p().cpu;
  ASSERT_EQ(a.InstrCount, b.InstrCount) << step;
  ASSERT_EQ(a.EIP, b.EIP) << step;
  ASSERT_EQ(a.InstrStart, b.InstrStart) << step;
  ASSERT_EQ(a.EFLAGS, b.EFLAGS) << step;
  ASSERT_EQ(a.Regs, b.Regs) << step;
  ASSERT_EQ(a.EipTrace, b.EipTrace) << step;
  ASSERT_EQ(a.EipTraceNext, b.EipTraceNext) << step;
  ASSERT_EQ(a.InstrBytes, b.InstrBytes) << step;
  ASSERT_EQ(blocks.LogText(), reference.LogText()) << step;
  ASSERT_EQ(blocks.p().Ended(), reference.p().Ended()) << step;
  if (blocks.p().Ended()) return;
  const EndDigests da = DigestsOf(blocks.p());
  const EndDigests db = DigestsOf(reference.p());
  ASSERT_EQ(da.data, db.data) << step;
  ASSERT_EQ(da.windows, db.windows) << step;
  ASSERT_EQ(da.x87, db.x87) << step;
  const SaveOptions options{.withLog = true, .checkModuleFiles = false, .compression = 0};
  ASSERT_EQ(SaveState(blocks.p(), clock, options), SaveState(reference.p(), clock, options)) << step;
}

class Engines : public testing::TestWithParam<Program> {};

TEST_P(Engines, BlocksLeaveWhatTheReferenceLoopLeaves) {
  const Program& program = GetParam();
  const std::string image = std::string(ZAVIK_BUILD_DIR) + "/" + program.path;
  test::Rig blocks(image);
  test::Rig reference(image);
  reference.p().cpu.referenceEngine = true;
  ASSERT_FALSE(blocks.p().Ended()) << image << ": " << blocks.p().EndReason();
  ExpectSame(blocks, reference, "at the start");
  const int stride = test::SampleStride(5);
  for (int tick = 1; tick <= program.ticks && !blocks.p().Ended(); ++tick) {
    if (tick == program.upKeyAt) {
      for (test::Rig* rig : {&blocks, &reference}) {
        SendInput(rig->p(), InputEvent{.kind = InputKind::KeyDown, .code = VkUp});
        SendInput(rig->p(), InputEvent{.kind = InputKind::KeyUp, .code = VkUp});
      }
    }
    blocks.Ticks(1);
    reference.Ticks(1);
    if (tick % stride == 0 || tick == program.ticks) ExpectSame(blocks, reference, "after tick " + std::to_string(tick));
    if (testing::Test::HasFatalFailure()) return;
  }
  // Runs that end inside blocks: 997 instructions at a time (1000 in the states' rhythm,
  // less three so that the ends fall at every place of a block).
  for (int run = 1; run <= 20 && !blocks.p().Ended(); ++run) {
    blocks.Instructions(997);
    reference.Instructions(997);
    ExpectSame(blocks, reference, "after run " + std::to_string(run) + " of 997 instructions");
    if (testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GE(blocks.p().cpu.InstrCount, program.least) << "the program ran too little to tell the engines apart";
}

INSTANTIATE_TEST_SUITE_P(Examples, Engines,
                         testing::Values(Program{"Demo", "examples/demo.bin", 150, 6000, 10},
                                         Program{"Hello", "examples/hello.bin", 60, 10},
                                         Program{"Stopwatch", "examples/stopwatch.bin", 150, 200},
                                         Program{"CSort", "guests/cprog/cprog_sort.bin", 100, 10000},
                                         Program{"CCrc32", "guests/cprog/cprog_crc32.bin", 100, 10000},
                                         Program{"LegacyCSort", "guests/blocks/legacy_sort.bin", 100, 10000},
                                         Program{"LegacyCCrc32", "guests/blocks/legacy_crc32.bin", 100, 10000},
                                         Program{"Zlib", "guests/thirdparty/zlib_roundtrip_O2.bin", 30, 100000},
                                         Program{"Bzip2", "guests/thirdparty/bzip2_roundtrip_O1.bin", 20, 100000},
                                         Program{"StbPng", "guests/thirdparty/stb_png_O3.bin", 30, 100000},
                                         Program{"Lua", "guests/thirdparty/lua_script_O2.bin", 10, 40000},
                                         Program{"KissFft", "guests/thirdparty/kissfft_transforms_Os.bin", 30, 100000}),
                         [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
