// Stops between a prefix byte and its instruction inside decoded blocks. A guest of the
// profile rules (guests/prefixes.asm) loops over a body of prefixed instructions; once the
// body is decoded, each case stops runs right after a prefix: budgets of every length, a
// breakpoint on the instruction after a prefix, single steps, and a state saved there and
// loaded into fresh players. A player on the blocks and one on the reference loop get the
// same requests and must land alike, the prefix state included.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "debugger/breakpoints.h"
#include "debugger/symbols.h"
#include "session/run_control.h"
#include "session/snapshot.h"
#include "support/testkit.h"

namespace zavik {
namespace {

// Two players built from the same guest get every request in lockstep, and after each stop their
// whole visible state is compared field by field. The fixture first warms both up and checks that
// the landing places lie within decoded blocks. It then hands the pair to one of four case
// functions, each of which goes on from that warmed-up state. The reference player also decides
// whether a stop really fell after a prefix, so that a case can't pass without landing there.
constexpr long WarmUp = 3000;
constexpr long Far = 100000;
// More than one pass of the loop body.
constexpr int Steps = 48;

// The engine is chosen before the rig has been asked to run anything, so the warm-up already runs
// on it.
std::unique_ptr<test::Rig> MakeRig(bool reference) {
  auto rig = std::make_unique<test::Rig>(test::Guest("prefixes"));
  rig->p().cpu.referenceEngine = reference;
  return rig;
}

// An unknown label fails the test but doesn't stop it: the address is then 0 and the caller goes
// on.
uint32_t Address(const Player& p, const std::string& label) {
  const auto address = ParseAddress(label, p.dbg.symbols, SymbolSpace::Code);
  EXPECT_TRUE(address.has_value()) << "no label " << label;
  return address.value_or(0);
}

// Between a prefix byte and its instruction: the prefixes are in force for the next one.
bool BetweenPrefixAndInstruction(const Cpu& cpu) { return cpu.PrefixLife == 1; }

struct Pair {
  std::unique_ptr<test::Rig> blocks = MakeRig(false);
  std::unique_ptr<test::Rig> reference = MakeRig(true);

  // The block player goes first, then the reference. An ASSERT inside the action leaves only the
  // action, so the second player still gets the request.
  template <typename F>
  void Both(F&& action) {
    action(*blocks);
    action(*reference);
  }
  void Instructions(long n) {
    Both([n](test::Rig& r) { r.Instructions(n); });
  }
  // The count and EIP are compared first, so a stop at another place is reported as such and not
  // as a difference in registers. A failed ASSERT returns from this function only.
  void ExpectSame(const std::string& step) const {
    const Machine& x = blocks->p().cpu;
    const Machine& y = reference->p().cpu;
    ASSERT_EQ(x.InstrCount, y.InstrCount) << step;
    ASSERT_EQ(x.EIP, y.EIP) << step;
    ASSERT_EQ(x.InstrStart, y.InstrStart) << step;
    ASSERT_EQ(x.EFLAGS, y.EFLAGS) << step;
    ASSERT_EQ(x.Regs, y.Regs) << step;
    ASSERT_EQ(x.EipTrace, y.EipTrace) << step;
    ASSERT_EQ(x.EipTraceNext, y.EipTraceNext) << step;
    ASSERT_EQ(x.InstrBytes, y.InstrBytes) << step;
    ASSERT_EQ(x.SegOverride, y.SegOverride) << step;
    ASSERT_EQ(x.OpSizePrefix, y.OpSizePrefix) << step;
    ASSERT_EQ(x.RepPrefix, y.RepPrefix) << step;
    ASSERT_EQ(x.PrefixLife, y.PrefixLife) << step;
    ASSERT_EQ(x.PrefixStart, y.PrefixStart) << step;
    ASSERT_EQ(x.LoopAttention, y.LoopAttention) << step;
    // Compared as a plain truth value, so a mismatch prints the step and not the whole memory.
    ASSERT_TRUE(x.DataMemory.bytes == y.DataMemory.bytes) << step;
    ASSERT_EQ(blocks->LogText(), reference->LogText()) << step;
    ASSERT_EQ(blocks->p().run.Running(), reference->p().run.Running()) << step;
  }
  uint32_t At(const std::string& label) const { return Address(blocks->p(), label); }
};

// True when a decoded block holds an instruction at `at` after its first one.
bool InsideADecodedBlock(const Cpu& cpu, uint32_t at) {
  // Only an exact op address counts. A match at a label plus 1 therefore means that the prefix
  // byte was decoded as an op of its own, with its instruction as the next one. Blocks that start
  // at or past the address are skipped, since there a run would enter at the block's head.
  for (const Block& block : cpu.blockCache.blocks) {
    if (block.ops.empty() || block.ops.front().addr >= at) continue;
    for (const DecodedOp& op : block.ops)
      if (op.addr == at) return true;
  }
  return false;
}

void BudgetsOfEveryLength(Pair& t) {
  int between = 0;
  // Each run starts where the last one ended, so the starting point shifts as well as the length:
  // budget 4 starts 1 + 2 + 3 = 6 instructions in.
  for (long budget = 1; budget <= Steps; ++budget) {
    t.Instructions(budget);
    t.ExpectSame("after a run of " + std::to_string(budget));
    if (BetweenPrefixAndInstruction(t.reference->p().cpu)) ++between;
  }
  // Budgets of one stop at every instruction in turn, so these 48 runs cover more than a full pass
  // of the body.
  for (int run = 0; run < Steps; ++run) {
    t.Instructions(1);
    t.ExpectSame("after a run of one instruction, " + std::to_string(run));
    if (BetweenPrefixAndInstruction(t.reference->p().cpu)) ++between;
  }
  EXPECT_GT(between, 4) << "too few runs ended between a prefix and its instruction";
}

void BreakpointAfterAPrefix(Pair& t) {
  for (const char* place : {"word_add+1", "override+1", "repeated+1"}) {
    t.Both([&t, place](test::Rig& r) {
      // Clearing first leaves one breakpoint at a time, so the stop checked below can only be the
      // current place.
      r.p().dbg.Clear();
      r.p().dbg.AddCode(t.At(place));
    });
    for (int pass = 1; pass <= 2; ++pass) {
      // Far is just an upper bound; the breakpoint is expected to end the run long before it.
      t.Instructions(Far);
      const std::string step = std::string("at ") + place + ", pass " + std::to_string(pass);
      ASSERT_EQ(t.reference->p().cpu.EIP, t.At(place)) << step;
      ASSERT_TRUE(BetweenPrefixAndInstruction(t.reference->p().cpu)) << step;
      t.ExpectSame(step);
      // Both players must be released from the stop, or the next pass, or the next place, could
      // not run on.
      t.Both([](test::Rig& r) { r.p().run.Continue(); });
    }
  }
}

void StepsOverPrefixes(Pair& t) {
  for (int step = 1; step <= Steps; ++step) {
    t.Both([](test::Rig& r) { r.p().run.StepInstruction(); });
    t.Both([](test::Rig& r) { r.Ticks(1); });
    t.ExpectSame("after step " + std::to_string(step));
  }
  // The same walk again, now with the step mode left on and Continue asking for each step.
  t.Both([](test::Rig& r) { r.p().run.SetStepMode(true); });
  for (int step = 1; step <= Steps; ++step) {
    t.Both([](test::Rig& r) {
      r.p().run.Continue();
      r.Ticks(1);
    });
    t.ExpectSame("after step " + std::to_string(step) + " in the step mode");
  }
}

void StateSavedAfterAPrefix(Pair& t) {
  // Advances one instruction at a time until the reference stands after a prefix, giving up after
  // 48 tries; the ASSERT below tells the two endings apart.
  for (int run = 0; run < Steps && !BetweenPrefixAndInstruction(t.reference->p().cpu); ++run) t.Instructions(1);
  ASSERT_TRUE(BetweenPrefixAndInstruction(t.reference->p().cpu)) << "no run ended after a prefix";
  t.ExpectSame("when the state is saved");
  const HostClock saveClock;
  const std::vector<uint8_t> blocksState = SaveState(t.blocks->p(), saveClock);
  const std::vector<uint8_t> referenceState = SaveState(t.reference->p(), saveClock);
  // As the two states are equal byte for byte, loading just one of them into both fresh players is
  // enough.
  ASSERT_EQ(blocksState, referenceState);
  Pair loaded;
  loaded.Both([&blocksState](test::Rig& r) {
    HostClock clock;
    LoadNotes notes;
    std::string error;
    ASSERT_TRUE(LoadState(r.p(), blocksState.data(), blocksState.size(), clock, notes, error)) << error;
  });
  // 2 * 48 + 3 = 99 instructions, more than two passes of the body, so the restored players also
  // go round the loop again.
  constexpr long After = 2 * Steps + 3;
  t.Instructions(After);
  loaded.Instructions(After);
  loaded.ExpectSame("the loaded players");
  t.ExpectSame("the straight runs");
  // The loaded players were compared only with each other so far. These two checks tie them to the
  // run that was not interrupted, and would catch a load that went wrong in the same way on both.
  ASSERT_EQ(loaded.blocks->p().cpu.Regs, t.blocks->p().cpu.Regs);
  ASSERT_EQ(loaded.blocks->p().cpu.InstrCount, t.blocks->p().cpu.InstrCount);
}

// A scenario to run on a warmed-up pair. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct Case {
  const char* name;
  void (*run)(Pair&);
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PrefixLanding : public testing::TestWithParam<Case> {};

TEST_P(PrefixLanding, BlocksStopWhereTheReferenceLoopStops) {
  Pair t;
  ASSERT_FALSE(t.blocks->p().Ended()) << t.blocks->p().EndReason();
  t.Instructions(WarmUp);
  t.ExpectSame("after the warm-up");
  // Without this check the cases could pass with the stops falling outside decoded blocks, where
  // they would prove nothing about them.
  for (const char* place : {"word_store+1", "word_add+1", "word_compare+1", "pad+2", "override+1"})
    ASSERT_TRUE(InsideADecodedBlock(t.blocks->p().cpu, t.At(place))) << place << " lies inside a decoded block";
  GetParam().run(t);
}

INSTANTIATE_TEST_SUITE_P(AfterAPrefix, PrefixLanding,
                         testing::Values(Case{"Budgets", BudgetsOfEveryLength},
                                         Case{"Breakpoint", BreakpointAfterAPrefix},
                                         Case{"SingleStep", StepsOverPrefixes},
                                         Case{"SavedState", StateSavedAfterAPrefix}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
