// Where runs stop inside decoded blocks. A guest of the profile rules loops over one long
// straight body (guests/landing.asm); once that body is decoded and has run, each case
// stops a run at a place in its middle: a budget, a code breakpoint, a write watch on a
// global the body stores to, single steps, a pause asked for by a hook, and a state saved
// there and loaded into a fresh player. The same requests go to a player on the blocks
// and to one on the reference loop, and both must land on the same instruction with the
// same registers, flags, count, InstrStart, trace ring, instruction bytes and memory.
#include <gtest/gtest.h>

#include <functional>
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

// Enough instructions that the start-up is over and the loop body has run many times.
constexpr long WarmUp = 3000;
// Instructions in one pass of the loop body (body .. jnz body).
constexpr int BodyLength = 24;
// A budget large enough that only a stop ends the run before it.
constexpr long Far = 100000;

std::unique_ptr<test::Rig> MakeRig(bool reference) {
  auto rig = std::make_unique<test::Rig>(test::Guest("landing"));
  rig->p().cpu.referenceEngine = reference;
  return rig;
}

uint32_t Address(const Player& p, const std::string& label, SymbolSpace space = SymbolSpace::Code) {
  const auto address = ParseAddress(label, p.dbg.symbols, space);
  EXPECT_TRUE(address.has_value()) << "no label " << label;
  return address.value_or(0);
}

void ExpectSameMachine(const Player& a, const Player& b, const std::string& step) {
  const Machine& x = a.cpu;
  const Machine& y = b.cpu;
  ASSERT_EQ(x.InstrCount, y.InstrCount) << step;
  ASSERT_EQ(x.EIP, y.EIP) << step;
  ASSERT_EQ(x.InstrStart, y.InstrStart) << step;
  ASSERT_EQ(x.EFLAGS, y.EFLAGS) << step;
  ASSERT_EQ(x.Regs, y.Regs) << step;
  ASSERT_EQ(x.EipTrace, y.EipTrace) << step;
  ASSERT_EQ(x.EipTraceNext, y.EipTraceNext) << step;
  ASSERT_EQ(x.InstrBytes, y.InstrBytes) << step;
  ASSERT_TRUE(x.DataMemory.bytes == y.DataMemory.bytes) << step;
}

// The two players, fed the same requests.
struct Pair {
  std::unique_ptr<test::Rig> blocks = MakeRig(false);
  std::unique_ptr<test::Rig> reference = MakeRig(true);

  void Both(const std::function<void(test::Rig&)>& action) {
    action(*blocks);
    action(*reference);
  }
  void Instructions(long n) {
    Both([n](test::Rig& r) { r.Instructions(n); });
  }
  void ExpectSame(const std::string& step) const {
    ExpectSameMachine(blocks->p(), reference->p(), step);
    ASSERT_EQ(blocks->LogText(), reference->LogText()) << step;
    ASSERT_EQ(blocks->p().run.Running(), reference->p().run.Running()) << step;
    ASSERT_EQ(blocks->p().run.Reason(), reference->p().run.Reason()) << step;
  }
  // Both stand at `label`; the reference loop is the judge of everything else.
  void ExpectAt(const std::string& label, const std::string& step) const {
    ASSERT_EQ(reference->p().cpu.EIP, Address(reference->p(), label)) << step << ": the reference loop";
    ExpectSame(step);
  }
  uint32_t At(const std::string& label) const { return Address(blocks->p(), label); }
};

// The instruction after a code address stops the run (a pause asked for inside the loop):
// the player's own hooks, with a pause requested when the instruction at `at` begins.
class PauseAt final : public CpuHooks {
 public:
  PauseAt(Player& p, uint32_t at) : p_(p), inner_(*p.cpu.hooks), at_(at) {
    p_.cpu.hooks = this;
    p_.cpu.codeMarks.Assign({at});
  }
  ~PauseAt() {
    p_.cpu.codeMarks.Assign({});
    p_.cpu.hooks = &inner_;
  }
  PauseAt(const PauseAt&) = delete;
  PauseAt& operator=(const PauseAt&) = delete;

  bool BeforeInstruction(Cpu& cpu, uint32_t eip) override {
    if (eip == at_) {
      p_.run.Pause();
      return false;
    }
    return inner_.BeforeInstruction(cpu, eip);
  }
  void AfterWrite(Cpu& cpu, uint32_t offset, uint32_t length, uint32_t before, uint32_t after) override {
    inner_.AfterWrite(cpu, offset, length, before, after);
  }
  void AfterRead(const Cpu& cpu, uint32_t offset, uint32_t length) override { inner_.AfterRead(cpu, offset, length); }
  void Stop(Cpu& cpu, StopCause cause) override { inner_.Stop(cpu, cause); }
  void Trace(Cpu& cpu, const std::string& line, bool withRegisters) override { inner_.Trace(cpu, line, withRegisters); }
  void Compare(Cpu& cpu, uint32_t a, uint32_t b, uint32_t result) override { inner_.Compare(cpu, a, b, result); }

 private:
  Player& p_;
  CpuHooks& inner_;
  uint32_t at_;
};

// True when a decoded block holds an instruction at `at` after its first one: a stop
// there lands in the middle of a block.
bool InsideADecodedBlock(const Cpu& cpu, uint32_t at) {
  for (const Block& block : cpu.blockCache.blocks) {
    if (block.ops.empty() || block.ops.front().addr >= at) continue;
    for (const DecodedOp& op : block.ops)
      if (op.addr == at) return true;
  }
  return false;
}

// The decoded blocks, as "start:count" for the messages.
std::string BlockLayout(const Cpu& cpu) {
  std::string text;
  for (const Block& block : cpu.blockCache.blocks)
    if (!block.ops.empty()) text += " " + std::to_string(block.ops.front().addr) + ":" + std::to_string(block.ops.size());
  return text;
}

// Each case starts after the warm-up, with the body decoded and run many times.
void BudgetsEndInsideTheBody(Pair& t) {
  bool inside = false;
  for (const long budget : {5, 11, 3, 17, 1, 26, 7, 13, 2, 23, 9, 40}) {
    t.Instructions(budget);
    t.ExpectSame("after a run of " + std::to_string(budget));
    const uint32_t eip = t.reference->p().cpu.EIP;
    inside = inside || (eip > t.At("body") && eip <= t.At("body_late"));
  }
  EXPECT_TRUE(inside) << "no run ended inside the body";
}

void BreakpointInsideARunBody(Pair& t) {
  t.Both([&t](test::Rig& r) { r.p().dbg.AddCode(t.At("body_mid")); });
  t.Instructions(Far);
  t.ExpectAt("body_mid", "at the breakpoint");
  const auto count = t.reference->p().cpu.InstrCount;
  for (int pass = 1; pass <= 3; ++pass) {
    t.Both([](test::Rig& r) { r.p().run.Continue(); });
    t.Instructions(Far);
    t.ExpectAt("body_mid", "at the breakpoint again, pass " + std::to_string(pass));
  }
  EXPECT_EQ(t.reference->p().cpu.InstrCount - count, 3 * BodyLength) << "the stops come once a pass";
}

void WatchStopsAfterTheStore(Pair& t) {
  t.Both([](test::Rig& r) { r.p().dbg.AddWatch(Address(r.p(), "total", SymbolSpace::Data), 4); });
  for (int pass = 1; pass <= 3; ++pass) {
    t.Instructions(Far);
    t.ExpectAt("store_after", "after the watched store, pass " + std::to_string(pass));
    t.Both([](test::Rig& r) { r.p().run.Continue(); });
  }
}

void StepsFromInsideTheBody(Pair& t) {
  t.Both([&t](test::Rig& r) { r.p().dbg.AddCode(t.At("body_mid")); });
  t.Instructions(Far);
  t.ExpectAt("body_mid", "at the breakpoint");
  t.Both([](test::Rig& r) { r.p().dbg.Clear(); });
  for (int step = 1; step <= 8; ++step) {
    const auto count = t.reference->p().cpu.InstrCount;
    t.Both([](test::Rig& r) { r.p().run.StepInstruction(); });
    t.Both([](test::Rig& r) { r.Ticks(1); });
    t.ExpectSame("after step " + std::to_string(step));
    ASSERT_EQ(t.reference->p().cpu.InstrCount, count + 1) << "step " << step;
  }
  // The "step" toggle: each instruction logs itself and pauses; going on runs the next.
  t.Both([](test::Rig& r) { r.p().run.SetStepMode(true); });
  for (int step = 1; step <= 8; ++step) {
    const auto count = t.reference->p().cpu.InstrCount;
    t.Both([](test::Rig& r) {
      r.p().run.Continue();
      r.Ticks(1);
    });
    t.ExpectSame("after step " + std::to_string(step) + " in the step mode");
    ASSERT_EQ(t.reference->p().cpu.InstrCount, count + 1) << "step " << step << " in the step mode";
  }
  t.Both([](test::Rig& r) {
    r.p().run.SetStepMode(false);
    r.p().run.Continue();
  });
  for (int step = 1; step <= BodyLength + 3; ++step) {
    t.Instructions(1);
    t.ExpectSame("after a run of one instruction, " + std::to_string(step));
  }
}

void PauseFromAHookInsideTheBody(Pair& t) {
  for (int pass = 1; pass <= 3; ++pass) {
    {
      PauseAt blocksHook(t.blocks->p(), t.At("body_late"));
      PauseAt referenceHook(t.reference->p(), t.At("body_late"));
      t.Instructions(Far);
    }
    // The instruction at body_late runs (shr ebp, 2: three bytes), then the run stops.
    t.ExpectAt("body_late+3", "after the pause, pass " + std::to_string(pass));
    ASSERT_FALSE(t.reference->p().run.Running());
    t.Both([](test::Rig& r) { r.p().run.Continue(); });
  }
}

void StateSavedInsideTheBody(Pair& t) {
  constexpr long Before = 15;
  constexpr long After = 2 * BodyLength + 5;
  t.Instructions(Before);
  t.ExpectSame("when the state is saved");
  ASSERT_TRUE(InsideADecodedBlock(t.blocks->p().cpu, t.blocks->p().cpu.EIP)) << "the state is to be saved inside a block";
  const HostClock saveClock;
  const std::vector<uint8_t> blocksState = SaveState(t.blocks->p(), saveClock);
  const std::vector<uint8_t> referenceState = SaveState(t.reference->p(), saveClock);
  ASSERT_EQ(blocksState, referenceState);
  // The straight runs go on; fresh players load the state and go on as far.
  Pair loaded;
  loaded.Both([&blocksState](test::Rig& r) {
    HostClock clock;
    LoadNotes notes;
    std::string error;
    ASSERT_TRUE(LoadState(r.p(), blocksState.data(), blocksState.size(), clock, notes, error)) << error;
  });
  ExpectSameMachine(loaded.blocks->p(), t.blocks->p(), "the loaded state");
  t.Instructions(After);
  loaded.Instructions(After);
  ExpectSameMachine(loaded.blocks->p(), t.blocks->p(), "the loaded player on the blocks against the straight run");
  ExpectSameMachine(loaded.reference->p(), t.reference->p(), "the loaded player on the reference loop against the straight run");
  t.ExpectSame("the straight runs");
}

struct Case {
  const char* name;
  void (*run)(Pair&);
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Landing : public testing::TestWithParam<Case> {};

TEST_P(Landing, BlocksStopWhereTheReferenceLoopStops) {
  Pair t;
  ASSERT_FALSE(t.blocks->p().Ended()) << t.blocks->p().EndReason();
  t.Instructions(WarmUp);
  t.ExpectSame("after the warm-up");
  for (const char* place : {"body_mid", "store_after", "body_late"})
    ASSERT_TRUE(InsideADecodedBlock(t.blocks->p().cpu, t.At(place)))
        << place << " lies inside a block decoded by the warm-up; blocks:" << BlockLayout(t.blocks->p().cpu);
  GetParam().run(t);
}

INSTANTIATE_TEST_SUITE_P(InsideABlock, Landing,
                         testing::Values(Case{"Budget", BudgetsEndInsideTheBody},
                                         Case{"Breakpoint", BreakpointInsideARunBody},
                                         Case{"WriteWatch", WatchStopsAfterTheStore},
                                         Case{"SingleStep", StepsFromInsideTheBody},
                                         Case{"PauseFromHook", PauseFromAHookInsideTheBody},
                                         Case{"SavedState", StateSavedInsideTheBody}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
