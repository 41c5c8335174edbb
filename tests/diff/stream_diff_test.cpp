// Differential test through whole decoded blocks: random programs of the hot instructions
// (straight runs past the block's length limit, forward branches into the middle of later
// runs, counted loops whose block jumps to its own start, calls and returns, flag readers
// right after the operations the 80386 profile notes lazily) run on the player's Cpu::Run
// and on Unicorn, under the player's own rules and under the 80386 profile's. Registers,
// EIP, flags and data memory must agree at the end, and the same program run in budgets
// of 1 to 40 instructions (which end inside blocks) must end exactly as the single run.
//
// The flags: under the player's own rules, Unicorn's run takes the player's rule for the
// flags of each instruction where that rule parts from the processor's (flag_rules.cpp),
// so those flags are compared against the player's rule; under the 80386 profile, a reader
// only sees flags the processor defines, and the flags still undefined at the end are
// not compared.
//
// Fixed seed in CI. A longer run by hand:
//   ZAVIK_DIFF_SEED=12345 ZAVIK_STREAMS=2000 ./test_diff --gtest_filter='Programs/BlockStreams*'
// ZAVIK_STREAMS_LIST=1 prints every program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/hex.h"
#include "encodings.h"
#include "flag_rules.h"
#include "player_cpu.h"
#include "profile_encodings.h"
#include "reference_cpu.h"
#include "stream_machines.h"
#include "stream_program.h"

namespace zavik::diff {
namespace {

constexpr const char* RegNames[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
constexpr int ReportsPerCase = 2;
// A fresh Unicorn every so many programs (see CasesPerEngine in diff_test.cpp).
constexpr int ProgramsPerEngine = 512;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 0) : fallback;
}

struct StreamCase {
  const char* rules;
  Profile profile;
  Shape shape;
};

std::string CaseName(const StreamCase& c) { return std::string(c.rules) + "_" + ShapeName(c.shape); }
void PrintTo(const StreamCase& c, std::ostream* out) { *out << CaseName(c); }

std::string StateText(const CpuState& s) {
  std::string out;
  for (int r = 0; r < 8; ++r) out += std::string(RegNames[r]) + "=" + Hex(s.regs[r], 8) + " ";
  return out + "EIP=" + Hex(s.eip, 8) + " EFLAGS=" + Hex(s.eflags, 8);
}

// What differs between two end states; `flags`: the EFLAGS bits compared.
std::string Differences(const EndState& a, const char* an, const EndState& b, const char* bn, uint32_t flags,
                        bool counts) {
  std::ostringstream d;
  if (!a.problem.empty()) d << "\n    " << an << ": " << a.problem;
  if (!b.problem.empty()) d << "\n    " << bn << ": " << b.problem;
  for (int r = 0; r < 8; ++r)
    if (a.cpu.regs[r] != b.cpu.regs[r])
      d << "\n    " << RegNames[r] << ": " << an << " " << Hex(a.cpu.regs[r], 8) << ", " << bn << " " << Hex(b.cpu.regs[r], 8);
  if (a.cpu.eip != b.cpu.eip) d << "\n    EIP: " << an << " " << Hex(a.cpu.eip, 8) << ", " << bn << " " << Hex(b.cpu.eip, 8);
  if ((a.cpu.eflags ^ b.cpu.eflags) & flags)
    d << "\n    flags " << FlagNames((a.cpu.eflags ^ b.cpu.eflags) & flags) << ": " << an << " " << Hex(a.cpu.eflags, 8)
      << ", " << bn << " " << Hex(b.cpu.eflags, 8);
  if (counts && a.counted != b.counted) d << "\n    InstrCount: " << an << " " << a.counted << ", " << bn << " " << b.counted;
  for (uint32_t at = 0; at < DataSize; ++at)
    if (a.data[at] != b.data[at]) {
      d << "\n    memory at " << Hex(at, 8) << ": " << an << " " << Hex(a.data[at], 2) << ", " << bn << " "
        << Hex(b.data[at], 2);
      break;
    }
  if (d.str().empty()) return "";
  return "\n    " + std::string(an) + ": " + StateText(a.cpu) + "\n    " + bn + ": " + StateText(b.cpu) + d.str();
}

class BlockStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(BlockStreams, EndAsOnUnicornInOneRunAndInShortBudgets) {
  const StreamCase& param = GetParam();
  const bool legacy = param.profile == Profile::Legacy;
  const ProgramMaker maker(legacy ? Encodings() : ProfileEncodings(), legacy);
  // The profile's programs run on Unicorn in one go; the legacy ones step by step.
  const int programs = static_cast<int>(EnvNumber("ZAVIK_STREAMS", legacy ? 60 : 100));
  const bool listing = EnvNumber("ZAVIK_STREAMS_LIST", 0) != 0;  // print every program
  const uint64_t seed = EnvNumber("ZAVIK_DIFF_SEED", 0x5A41564B) ^ std::hash<std::string>{}(CaseName(param));
  // The whole of EFLAGS under the player's own rules, as diff_test.cpp compares it; the six
  // status flags, DF and IF under the profile's, as profile_diff_test.cpp compares them.
  const uint32_t compared = legacy ? 0xFFFFFFFF : (FlagBits | 0x600);
  auto ref = std::make_unique<ReferenceCpu>();
  auto one = std::make_unique<PlayerCpu>(param.profile);
  auto split = std::make_unique<PlayerCpu>(param.profile);
  std::vector<uint8_t> data(DataSize);
  int failures = 0;
  std::string reports;
  for (int n = 0; n < programs; ++n) {
    if (n > 0 && n % ProgramsPerEngine == 0) ref = std::make_unique<ReferenceCpu>();
    const uint64_t programSeed = seed + static_cast<uint64_t>(n);
    const Program p = maker.Make(param.shape, programSeed, data.data());
    const EndState u = RunOnUnicorn(*ref, p, data, legacy);
    const EndState whole = RunOnPlayer(*one, p, data, nullptr);
    std::mt19937_64 budgets(programSeed);
    const EndState parts = RunOnPlayer(*split, p, data, &budgets);
    if (listing) std::cout << "program " << n << ", " << u.counted << " instructions run:\n" << p.Listing();
    std::string diff;
    if (!u.problem.empty()) diff += "\n  the program does not run on Unicorn: " + u.problem;
    if (const std::string d = Differences(whole, "player", u, "unicorn", compared & ~p.uncertain, legacy); !d.empty())
      diff += "\n  one run against Unicorn:" + d;
    if (const std::string d = Differences(parts, "budgets", whole, "one run", 0xFFFFFFFF, true); !d.empty())
      diff += "\n  runs of 1..40 instructions against one run:" + d;
    if (diff.empty()) continue;
    if (!whole.problem.empty()) one = std::make_unique<PlayerCpu>(param.profile);
    if (!parts.problem.empty()) split = std::make_unique<PlayerCpu>(param.profile);
    if (++failures <= ReportsPerCase)
      reports += "\nprogram " + std::to_string(n) + " (seed " + std::to_string(programSeed) + "), flags not compared: " +
                 FlagNames(p.uncertain) + "\n  before: " + StateText(p.start) + diff + "\n  code:\n" + p.Listing();
  }
  EXPECT_EQ(failures, 0) << failures << " of " << programs << " programs disagree" << reports;
}

std::vector<StreamCase> AllCases() {
  std::vector<StreamCase> cases;
  for (const auto& [rules, profile] : {std::pair{"Legacy", Profile::Legacy}, std::pair{"I386", Profile::I386}})
    for (const Shape s : {Shape::StraightRuns, Shape::ForwardBranches, Shape::CountedLoops, Shape::CallsAndReturns,
                          Shape::FlagReaders, Shape::Mixed})
      cases.push_back({rules, profile, s});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, BlockStreams, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<StreamCase>& info) { return CaseName(info.param); });

}  // namespace
}  // namespace zavik::diff
