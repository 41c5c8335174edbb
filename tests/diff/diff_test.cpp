// Differential test: every supported encoding, one instruction at a time, with random
// operands and register states, on the player's instruction loop and on Unicorn. Registers,
// EIP and data memory must agree; the flags agree except where the player's own rules part
// from the processor's (flag_rules.cpp), and there they must follow the player's rule.
//
// Fixed seed in CI. A longer run by hand:
//   ZAVIK_DIFF_SEED=12345 ZAVIK_DIFF_CASES=100000 ./test_diff
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"
#include "console/format.h"
#include "encodings.h"
#include "flag_rules.h"
#include "player_cpu.h"
#include "reference_cpu.h"

namespace zavik::diff {
namespace {

constexpr const char* RegNames[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
constexpr int ReportsPerEncoding = 3;
constexpr int DrawsPerCase = 64;
// Unicorn 2.0.1 crashes in uc_ctl_remove_cache after some ten thousand invalidations of one
// engine; a fresh engine every so many cases avoids it.
constexpr int CasesPerEngine = 4096;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 0) : fallback;
}
uint64_t Seed() { return EnvNumber("ZAVIK_DIFF_SEED", 0x5A41564B); }
int CasesPerEncoding() { return static_cast<int>(EnvNumber("ZAVIK_DIFF_CASES", 2000)); }

std::string Bytes(const std::vector<uint8_t>& b) {
  std::string out;
  for (size_t i = 0; i < b.size(); ++i) out += (i ? " " : "") + Hex(b[i], 2);
  return out;
}

std::string StateText(const CpuState& s) {
  std::string out;
  for (int r = 0; r < 8; ++r) out += std::string(RegNames[r]) + "=" + Hex(s.regs[r], 8) + " ";
  return out + "EFLAGS=" + Hex(s.eflags, 8);
}

// One run of an encoding's cases; collects the reports of the cases that disagree.
class Harness {
 public:
  struct Outcome {
    int cases = 0, failures = 0, invalid = 0;
    std::vector<std::string> reports;
  };
  // Per row of the departure table: the cases it applied to, and those in which the
  // processor's flags really differed from the player's in its flags.
  struct RowUse {
    int applied = 0, differed = 0;
  };
  const std::vector<RowUse>& Uses() const { return uses_; }

  Outcome Run(const Encoding& e, int cases, uint64_t seed) {
    Outcome out;
    Generator gen(seed ^ std::hash<std::string>{}(e.name));
    std::vector<uint8_t> background(DataSize);
    gen.Fill(background.data(), background.size());
    for (int n = 0; n < cases; ++n) {
      if (++engineCases_ > CasesPerEngine) {
        ref_ = std::make_unique<ReferenceCpu>();
        engineCases_ = 0;
      }
      ReferenceCpu& ref = *ref_;
      Case c;
      bool made = false;
      for (int draw = 0; draw < DrawsPerCase && !made; ++draw) {
        std::memcpy(player_.Data(), background.data(), DataSize);
        made = gen.Make(e, player_.Data(), c);
        if (!made) continue;
        std::memcpy(ref.Data(), player_.Data(), DataSize);
        ref.SetCode(c.bytes.data(), c.bytes.size(), c.in.eip);
        ref.SetState(c.in);
        if (ref.Run(c.in.eip, UntilAddress(e)).outcome == ReferenceCpu::Outcome::Invalid) {
          ++out.invalid;
          made = false;
        }
      }
      if (!made) {
        out.reports.push_back(e.name + ": no valid case in " + std::to_string(DrawsPerCase) + " draws");
        ++out.failures;
        return out;
      }
      ++out.cases;
      const FlagInputs in = Inputs(e, c, player_.Data());  // read before the player runs
      player_.SetCode(c.bytes.data(), c.bytes.size(), c.in.eip);
      player_.SetState(c.in);
      std::string problem = player_.Run();
      // Every prefix byte is an instruction of its own; a jump to itself is not counted.
      const bool repeated = UntilAddress(e) != 0;
      const bool jumpToItself = c.bytes.back() == 0xFE && c.bytes[c.opcodeAt] == 0xEB;
      const auto counted = static_cast<int32_t>(c.opcodeAt) + (jumpToItself ? 0 : 1);
      if (problem.empty() && !repeated && player_.Counted() != counted)
        problem = "InstrCount " + std::to_string(player_.Counted()) + ", expected " + std::to_string(counted);
      const std::string diff = Compare(in, problem);
      if (!diff.empty()) {
        ++out.failures;
        if (static_cast<int>(out.reports.size()) < ReportsPerEncoding)
          out.reports.push_back(e.name + " [" + Bytes(c.bytes) + "]\n  before:  " + StateText(c.in) + diff);
      }
    }
    return out;
  }

 private:
  std::string Compare(const FlagInputs& in, const std::string& problem) {
    const CpuState p = player_.State(), u = ref_->State();
    std::ostringstream d;
    if (!problem.empty()) d << "\n  player: " << problem;
    for (int r = 0; r < 8; ++r)
      if (p.regs[r] != u.regs[r])
        d << "\n  " << RegNames[r] << ": player " << Hex(p.regs[r], 8) << ", processor " << Hex(u.regs[r], 8);
    if (p.eip != u.eip) d << "\n  EIP: player " << Hex(p.eip, 8) << ", processor " << Hex(u.eip, 8);
    const uint32_t departs = DepartureMask(in);
    const auto rows = Departures();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].applies(in)) {
        ++uses_[i].applied;
        if ((p.eflags ^ u.eflags) & rows[i].flags) ++uses_[i].differed;
      }
    const uint32_t rule = PlayerFlags(in);
    if (const uint32_t x = (p.eflags ^ u.eflags) & ~departs)
      d << "\n  flags " << FlagNames(x) << " (compared with the processor): player " << Hex(p.eflags, 8)
        << ", processor " << Hex(u.eflags, 8);
    if (const uint32_t x = (p.eflags ^ rule) & departs & FlagBits)
      d << "\n  flags " << FlagNames(x) << " (the player's own rule): player " << Hex(p.eflags, 8)
        << ", rule " << Hex(rule, 8);
    if (in.cls != FlagClass::Exact)
      if (const uint32_t x = (rule ^ u.eflags) & ~departs & FlagBits)
        d << "\n  departure table: the rule gives " << FlagNames(x) << " unlike the processor outside its masks: rule "
          << Hex(rule, 8) << ", processor " << Hex(u.eflags, 8);
    const uint8_t* pm = player_.Data();
    const uint8_t* um = ref_->Data();
    if (std::memcmp(pm, um, DataSize) != 0) {
      uint32_t at = 0;
      while (pm[at] == um[at]) ++at;
      d << "\n  memory from " << Hex(at, 8) << ": player " << Hex(pm[at], 2) << ", processor " << Hex(um[at], 2);
    }
    if (d.str().empty()) return "";
    return "\n  player:  " + StateText(p) + "\n  unicorn: " + StateText(u) + d.str();
  }

  std::unique_ptr<ReferenceCpu> ref_ = std::make_unique<ReferenceCpu>();
  int engineCases_ = 0;
  PlayerCpu player_;
  std::vector<RowUse> uses_ = std::vector<RowUse>(Departures().size());
};

void RunGroup(Group g) {
  Harness h;
  const int cases = CasesPerEncoding();
  const uint64_t seed = Seed();
  int encodings = 0;
  for (const Encoding& e : Encodings()) {
    if (e.group != g) continue;
    ++encodings;
    const Harness::Outcome out = h.Run(e, cases, seed);
    if (out.failures == 0) continue;
    std::string text = e.name + ": " + std::to_string(out.failures) + " of " + std::to_string(out.cases) +
                       " cases disagree (seed " + std::to_string(seed) + ")";
    for (const std::string& r : out.reports) text += "\n" + r;
    ADD_FAILURE() << text;
  }
  EXPECT_GT(encodings, 0);
}

// Every row of the departure table stands for a real difference: over a run of all
// encodings each applies to some case, and in some of those the processor's flags differ.
TEST(DepartureTable, EveryRowMarksARealDifference) {
  Harness h;
  for (const Encoding& e : Encodings()) h.Run(e, 300, Seed());
  const auto rows = Departures();
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_GT(h.Uses()[i].applied, 0) << "never applies: " << rows[i].rule;
    EXPECT_GT(h.Uses()[i].differed, 0) << "never needed: " << rows[i].rule;
  }
}

TEST(Differential, DataMovement) { RunGroup(Group::Data); }
TEST(Differential, Stack) { RunGroup(Group::Stack); }
TEST(Differential, TwoOperandArithmetic) { RunGroup(Group::Alu); }
TEST(Differential, UnaryMultiplyDivide) { RunGroup(Group::Unary); }
TEST(Differential, ShiftsAndRotates) { RunGroup(Group::Shift); }
TEST(Differential, ControlTransfer) { RunGroup(Group::Control); }
TEST(Differential, StringInstructions) { RunGroup(Group::String); }
TEST(Differential, FlagInstructions) { RunGroup(Group::Flags); }

}  // namespace
}  // namespace zavik::diff
