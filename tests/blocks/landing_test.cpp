// Where runs stop inside decoded blocks. A guest of the profile rules loops over one long
// straight body (guests/landing.asm); once that body is decoded and has run, each case
// stops a run at a place in its middle: a budget, a code breakpoint, a write watch on a
// global the body stores to, single steps, a pause asked for by a hook, and a state saved
// there and loaded into a fresh player. Code breakpoints split the blocks decoded before
// them, and join them again when they go: set after the body has run, set while a run is
// stopped or from a hook while it goes on, removed, past the code, and gone on from. The same requests go to a player on the blocks
// and to one on the reference loop, and both must land on the same instruction with the
// same registers, flags, count, InstrStart, trace ring, instruction bytes and memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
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

// Something done inside the loop when the instruction at a code address begins: the
// player's own hooks, with the code marked at `at` and `action` run there instead of the
// player's hook; its result stops the run before the instruction (true) or lets it go on.
class ActAt final : public CpuHooks {
 public:
  using Action = std::function<bool(Player&)>;
  ActAt(Player& p, uint32_t at, Action action) : p_(p), inner_(*p.cpu.hooks), at_(at), action_(std::move(action)) {
    p_.cpu.hooks = this;
    p_.cpu.codeMarks.Assign({at});
  }
  ~ActAt() {
    p_.cpu.codeMarks.Assign({});
    p_.cpu.hooks = &inner_;
  }
  ActAt(const ActAt&) = delete;
  ActAt& operator=(const ActAt&) = delete;

  bool BeforeInstruction(Cpu& cpu, uint32_t eip) override {
    if (eip == at_) return action_(p_);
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
  Action action_;
};

// A pause asked for inside the loop: the instruction runs, then the run stops.
bool PauseAfterIt(Player& p) {
  p.run.Pause();
  return false;
}

// True when a decoded block holds an instruction at `at` after its first one: a stop
// there lands in the middle of a block. (The end mark after a block's instructions is not
// one of them.)
bool InsideADecodedBlock(const Cpu& cpu, uint32_t at) {
  for (const Block& block : cpu.blockCache.blocks)
    for (uint32_t i = 1; i < block.count; ++i)
      if (block.ops[i].addr == at) return true;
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
      ActAt blocksHook(t.blocks->p(), t.At("body_late"), PauseAfterIt);
      ActAt referenceHook(t.reference->p(), t.At("body_late"), PauseAfterIt);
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

// Runs on until the reference loop stands at `label`, one instruction at a time.
void RunOneByOneTo(Pair& t, const std::string& label) {
  for (int n = 0; n <= BodyLength && t.reference->p().cpu.EIP != t.At(label); ++n) t.Instructions(1);
  t.ExpectAt(label, "run one by one to " + label);
}

void Breakpoint(Pair& t, const std::string& label) {
  t.Both([&t, &label](test::Rig& r) { r.p().dbg.AddCode(t.At(label)); });
}

void ExpectSamePass(const Pair& t, int32_t count, const std::string& step) {
  EXPECT_LT(t.reference->p().cpu.InstrCount - count, BodyLength) << step << ": the stop comes in the same pass";
}

// The body's block, decoded whole and run, is split at the new breakpoint.
void BreakpointSplitsARunBlock(Pair& t) {
  Breakpoint(t, "store_after");
  t.Instructions(Far);
  t.ExpectAt("store_after", "at the breakpoint");
  EXPECT_FALSE(InsideADecodedBlock(t.blocks->p().cpu, t.At("store_after")))
      << "a block runs through the breakpoint; blocks:" << BlockLayout(t.blocks->p().cpu);
  const auto count = t.reference->p().cpu.InstrCount;
  t.Both([](test::Rig& r) { r.p().run.Continue(); });
  t.Instructions(Far);
  t.ExpectAt("store_after", "at the breakpoint again");
  EXPECT_EQ(t.reference->p().cpu.InstrCount - count, BodyLength) << "the stops come once a pass";
}

void BreakpointRemovedJoinsTheBlock(Pair& t) {
  Breakpoint(t, "store_after");
  t.Instructions(Far);
  t.ExpectAt("store_after", "at the breakpoint");
  t.Both([](test::Rig& r) {
    r.p().dbg.Clear();
    r.p().run.Continue();
  });
  for (const long budget : {7L, 30L, 3L, 50L, Far}) {
    t.Instructions(budget);
    t.ExpectSame("after a run of " + std::to_string(budget) + " without the breakpoint");
    ASSERT_TRUE(t.reference->p().run.Running());
  }
  EXPECT_TRUE(InsideADecodedBlock(t.blocks->p().cpu, t.At("store_after")))
      << "the body's block runs whole again; blocks:" << BlockLayout(t.blocks->p().cpu);
}

// The run stopped at the entry of the body's decoded block, and inside it; a breakpoint set
// further on in that block stops the next run.
void BreakpointSetWhileStopped(Pair& t) {
  for (const char* place : {"body", "body+2"}) {
    RunOneByOneTo(t, place);
    t.Both([](test::Rig& r) { r.p().run.Pause(); });
    Breakpoint(t, "store_after");
    const auto count = t.reference->p().cpu.InstrCount;
    t.Both([](test::Rig& r) { r.p().run.Continue(); });
    t.Instructions(Far);
    t.ExpectAt("store_after", std::string("at the breakpoint set at ") + place);
    ExpectSamePass(t, count, place);
    t.Both([](test::Rig& r) {
      r.p().dbg.Clear();
      r.p().run.Continue();
    });
  }
}

// A hook at the body's entry sets a breakpoint further on while the run goes on, in the
// second pass, when the body's block has been decoded and run under the hook's mark alone.
void BreakpointSetDuringTheRun(Pair& t) {
  RunOneByOneTo(t, "body_late");
  const auto count = t.reference->p().cpu.InstrCount;
  {
    auto setBreakpoint = [&t, passes = 0](Player& p) mutable {
      if (++passes == 2) p.dbg.AddCode(t.At("store_after"));
      return false;
    };
    ActAt blocksHook(t.blocks->p(), t.At("body"), setBreakpoint);
    ActAt referenceHook(t.reference->p(), t.At("body"), setBreakpoint);
    t.Instructions(Far);
  }
  t.ExpectAt("store_after", "at the breakpoint set by the hook");
  EXPECT_LT(t.reference->p().cpu.InstrCount - count, 2 * BodyLength) << "the stop comes in the pass the hook set it";
}

// Marks past the code memory (one inside the marks' map, one far above it) leave the run
// alone, and stop a run that gets there.
void MarksPastTheCode(Pair& t) {
  const uint32_t past = t.blocks->p().cpu.CodeMemory.size + 8;
  const uint32_t far = CodeMarks::Limit + 16;
  t.Both([&](test::Rig& r) {
    r.p().dbg.AddCode(past);
    r.p().dbg.AddCode(far);
  });
  for (const long budget : {5L, 40L, 3L, Far}) {
    t.Instructions(budget);
    t.ExpectSame("after a run of " + std::to_string(budget) + " with marks past the code");
    ASSERT_TRUE(t.reference->p().run.Running());
  }
  Breakpoint(t, "store_after");
  t.Instructions(Far);
  t.ExpectAt("store_after", "at the breakpoint beside the marks past the code");
  for (const uint32_t at : {past, far}) {
    t.Both([at](test::Rig& r) {
      r.p().run.Continue();
      r.p().cpu.EIP = at;
    });
    t.Instructions(Far);
    t.ExpectSame("at the mark " + std::to_string(at));
    ASSERT_EQ(t.reference->p().cpu.EIP, at);
    ASSERT_FALSE(t.reference->p().run.Running()) << "the mark at " << at << " stops the run";
  }
}

// Going on from a breakpoint runs its instruction first: up to the breakpoint right after
// it, by a budget of one, by single steps across a breakpoint, and round the loop.
void ContinueFromABreakpoint(Pair& t) {
  Breakpoint(t, "body_mid");
  Breakpoint(t, "body_mid+3");  // after imul ebx, edi (three bytes)
  t.Instructions(Far);
  t.ExpectAt("body_mid", "at the first breakpoint");
  t.Both([](test::Rig& r) { r.p().run.Continue(); });
  t.Instructions(Far);
  t.ExpectAt("body_mid+3", "at the breakpoint right after it");
  t.Both([](test::Rig& r) { r.p().run.Continue(); });
  t.Instructions(1);
  t.ExpectAt("body_mid+6", "after a budget of one from the breakpoint");  // rol eax, 5
  t.Instructions(Far);
  t.ExpectAt("body_mid", "at the first breakpoint, a pass later");
  for (int step = 1; step <= 3; ++step) {
    t.Both([](test::Rig& r) {
      r.p().run.StepInstruction();
      r.Ticks(1);
    });
    t.ExpectSame("after step " + std::to_string(step) + " from the breakpoint");
  }
  t.Both([](test::Rig& r) { r.p().run.Continue(); });
  t.Instructions(Far);
  t.ExpectAt("body_mid", "at the first breakpoint after the steps");
}

// A watched store and a code breakpoint in the same block: each stops where it should.
void WatchBesideABreakpoint(Pair& t) {
  RunOneByOneTo(t, "body");
  t.Both([](test::Rig& r) { r.p().dbg.AddWatch(Address(r.p(), "total", SymbolSpace::Data), 4); });
  Breakpoint(t, "body_late");
  for (int pass = 1; pass <= 2; ++pass) {
    t.Instructions(Far);
    t.ExpectAt("store_after", "after the watched store, pass " + std::to_string(pass));
    t.Both([](test::Rig& r) { r.p().run.Continue(); });
    t.Instructions(Far);
    t.ExpectAt("body_late", "at the breakpoint, pass " + std::to_string(pass));
    t.Both([](test::Rig& r) { r.p().run.Continue(); });
  }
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
                                         Case{"SavedState", StateSavedInsideTheBody},
                                         Case{"BreakpointSplitsARunBlock", BreakpointSplitsARunBlock},
                                         Case{"BreakpointRemoved", BreakpointRemovedJoinsTheBlock},
                                         Case{"BreakpointSetWhileStopped", BreakpointSetWhileStopped},
                                         Case{"BreakpointSetDuringTheRun", BreakpointSetDuringTheRun},
                                         Case{"MarksPastTheCode", MarksPastTheCode},
                                         Case{"ContinueFromABreakpoint", ContinueFromABreakpoint},
                                         Case{"WatchBesideABreakpoint", WatchBesideABreakpoint}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
