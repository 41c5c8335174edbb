// The decoded forms of the arithmetic, exchange, frame and indirect-transfer instructions
// against the reference loop: the forms guest (guests/forms.asm, also assembled as a
// legacy image for the legacy rules) runs on both engines in runs of random length until
// its divide by zero stops it, and after every run both must be the same machine:
// registers, flags, EIP, the count, InstrStart, the trace ring, the instruction bytes,
// memory, the log and the run's state.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "support/testkit.h"

namespace zavik {
namespace {

struct RuleSet {
  const char* name;
  const char* guest;
  const char* fault;  // the log line of the divide by zero
};
void PrintTo(const RuleSet& r, std::ostream* out) { *out << r.name; }

std::unique_ptr<test::Rig> MakeRig(const RuleSet& rules, bool reference) {
  auto rig = std::make_unique<test::Rig>(test::Guest(rules.guest));
  rig->p().cpu.referenceEngine = reference;
  return rig;
}

class Forms : public testing::TestWithParam<RuleSet> {};

TEST_P(Forms, RunAsTheReferenceLoopRunsThemUpToTheFault) {
  const auto blocks = MakeRig(GetParam(), false);
  const auto reference = MakeRig(GetParam(), true);
  std::mt19937 random(77);
  int runs = 0;
  while (reference->p().run.Running() && runs < 20000) {
    const long n = 1 + static_cast<long>(random() % 61);
    blocks->Instructions(n);
    reference->Instructions(n);
    ++runs;
    const Machine& x = blocks->p().cpu;
    const Machine& y = reference->p().cpu;
    const std::string at = "run " + std::to_string(runs) + " at " + std::to_string(y.InstrCount);
    ASSERT_EQ(x.InstrCount, y.InstrCount) << at;
    ASSERT_EQ(x.EIP, y.EIP) << at;
    ASSERT_EQ(x.InstrStart, y.InstrStart) << at;
    ASSERT_EQ(x.EFLAGS, y.EFLAGS) << at;
    ASSERT_EQ(x.Regs, y.Regs) << at;
    ASSERT_EQ(x.EipTrace, y.EipTrace) << at;
    ASSERT_EQ(x.EipTraceNext, y.EipTraceNext) << at;
    ASSERT_EQ(x.InstrBytes, y.InstrBytes) << at;
    ASSERT_TRUE(x.DataMemory.bytes == y.DataMemory.bytes) << at;
    ASSERT_EQ(blocks->LogText(), reference->LogText()) << at;
    ASSERT_EQ(blocks->p().run.Running(), reference->p().run.Running()) << at;
  }
  ASSERT_FALSE(reference->p().run.Running()) << "the guest never reached its divide by zero";
  EXPECT_NE(reference->LogText().find(GetParam().fault), std::string::npos) << reference->LogText();
  EXPECT_GT(reference->p().cpu.InstrCount, 200 * 30) << "the loop did not run its rounds";
}

INSTANTIATE_TEST_SUITE_P(RuleSets, Forms,
                         testing::Values(RuleSet{"I386", "forms", "Divide error"},
                                         RuleSet{"Legacy", "forms_legacy", "IDIV: Oprand is 0."}),
                         [](const testing::TestParamInfo<RuleSet>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
