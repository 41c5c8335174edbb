// Differential test of the 80386 profile: every encoding of its integer set, under its
// prefix sets in any order, one instruction at a time with operands drawn to the flag
// edges, on the player's profile tables and on Unicorn. Registers, EIP, the six status
// flags (but for those the processor leaves undefined) and data memory must agree.
//
// Fixed seed in CI. A longer run by hand:
//   ZAVIK_DIFF_SEED=12345 ZAVIK_PROFILE_CASES=20000 ./test_diff --gtest_filter='Profile*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "cases.h"
#include "console/format.h"
#include "player_cpu.h"
#include "profile_encodings.h"
#include "reference_cpu.h"

namespace zavik::diff {
namespace {

constexpr const char* RegNames[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
constexpr int ReportsPerEncoding = 3;
constexpr int DrawsPerCase = 64;
constexpr int CasesPerEngine = 4096;  // see diff_test.cpp

// Base 0 lets the variable be decimal, 0x hexadecimal or octal with a leading 0. Unset or empty
// gives the fallback, but text that is no number gives 0.
uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 0) : fallback;
}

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

// Keeps one Unicorn engine and one player across the encodings of a group. Unicorn runs first and
// decides whether a drawn case is usable; the player sees the case only after that.
class ProfileHarness {
 public:
  // The reports of the cases of `e` that disagree (empty: all agreed).
  std::vector<std::string> Run(const Encoding& e, int cases, uint64_t seed, int& failures) {
    std::vector<std::string> reports;
    // Mixing in the name gives each encoding its own stream, so adding or moving table entries
    // leaves the cases of the others alone. The hash depends on the standard library, so a seed
    // repeats its cases only with the same one.
    Generator gen(seed ^ std::hash<std::string>{}(e.name));
    std::vector<uint8_t> background(DataSize);
    gen.Fill(background.data(), background.size());
    for (int n = 0; n < cases; ++n) {
      // The count runs on from one encoding to the next, as the engine does.
      if (++engineCases_ > CasesPerEngine) {
        ref_ = std::make_unique<ReferenceCpu>();
        engineCases_ = 0;
      }
      Case c;
      bool made = false;
      for (int draw = 0; draw < DrawsPerCase && !made; ++draw) {
        // The last case and a rejected draw both leave their writes behind, so every draw starts
        // again from the same background.
        std::memcpy(player_.Data(), background.data(), DataSize);
        made = gen.Make(e, player_.Data(), c);
        if (!made) continue;
        std::memcpy(ref_->Data(), player_.Data(), DataSize);
        ref_->SetCode(c.bytes.data(), c.bytes.size(), c.in.eip);
        ref_->SetState(c.in);
        // A draw is also rejected when Unicorn does not finish it. Data memory was copied across
        // before this run, so the player still holds the inputs and not the results.
        made = ref_->Run(c.in.eip, UntilAddress(e)).outcome == ReferenceCpu::Outcome::Done;
      }
      // Running out of draws counts as one failure and gives up the remaining cases of this
      // encoding.
      if (!made) {
        ++failures;
        reports.push_back(e.name + ": no valid case in " + std::to_string(DrawsPerCase) + " draws");
        return reports;
      }
      player_.SetCode(c.bytes.data(), c.bytes.size(), c.in.eip);
      player_.SetState(c.in);
      const std::string diff = Compare(e, player_.Run());
      if (diff.empty()) continue;
      ++failures;
      // Later disagreements still count in failures; only their text is dropped.
      if (static_cast<int>(reports.size()) < ReportsPerEncoding)
        reports.push_back(e.name + " [" + Bytes(c.bytes) + "]\n  before:  " + StateText(c.in) + diff);
    }
    return reports;
  }

 private:
  // A problem from the player makes a report even when the states agree. State and Data still hold
  // the outcome then, because PlayerCpu::Run carries them over to its new Player.
  std::string Compare(const Encoding& e, const std::string& problem) {
    const CpuState p = player_.State(), u = ref_->State();
    std::ostringstream d;
    if (!problem.empty()) d << "\n  player: " << problem;
    for (int r = 0; r < 8; ++r)
      if (p.regs[r] != u.regs[r])
        d << "\n  " << RegNames[r] << ": player " << Hex(p.regs[r], 8) << ", processor " << Hex(u.regs[r], 8);
    if (p.eip != u.eip) d << "\n  EIP: player " << Hex(p.eip, 8) << ", processor " << Hex(u.eip, 8);
    // The six status flags, DF and IF.
    const uint32_t compared = (FlagBits | 0x600) & ~e.undefinedFlags;
    // For DAA, which leaves OF undefined, 0x801 against 0x001 differs in 0x800, the mask clears
    // that bit, and the flags count as equal.
    if ((p.eflags ^ u.eflags) & compared)
      d << "\n  flags: player " << Hex(p.eflags, 8) << ", processor " << Hex(u.eflags, 8);
    const uint8_t* pm = player_.Data();
    const uint8_t* um = ref_->Data();
    // The memcmp guarantees a differing byte, which is what ends the search below.
    if (std::memcmp(pm, um, DataSize) != 0) {
      uint32_t at = 0;
      while (pm[at] == um[at]) ++at;
      d << "\n  memory from " << Hex(at, 8) << ": player " << Hex(pm[at], 2) << ", processor " << Hex(um[at], 2);
    }
    if (d.str().empty()) return "";
    return "\n  player:  " + StateText(p) + "\n  unicorn: " + StateText(u) + d.str();
  }

  // Held by pointer so that Run can swap in a new engine.
  std::unique_ptr<ReferenceCpu> ref_ = std::make_unique<ReferenceCpu>();
  int engineCases_ = 0;
  PlayerCpu player_{Profile::I386};
};

void RunGroup(Group g) {
  ProfileHarness h;
  const int cases = static_cast<int>(EnvNumber("ZAVIK_PROFILE_CASES", 400));
  const uint64_t seed = EnvNumber("ZAVIK_DIFF_SEED", 0x5A41564B);
  int encodings = 0;
  for (const Encoding& e : ProfileEncodings()) {
    if (e.group != g) continue;
    ++encodings;
    int failures = 0;
    const std::vector<std::string> reports = h.Run(e, cases, seed, failures);
    if (failures == 0) continue;
    std::string text = e.name + ": " + std::to_string(failures) + " of " + std::to_string(cases) +
                       " cases disagree (seed " + std::to_string(seed) + ")";
    for (const std::string& r : reports) text += "\n" + r;
    ADD_FAILURE() << text;
  }
  // Without this a group with no entries in the table would pass having tested nothing.
  EXPECT_GT(encodings, 0);
}

// RunGroup picks entries by group, so a new Group value needs a test of its own here or its
// encodings stay unrun.
TEST(ProfileDifferential, DataMovement) { RunGroup(Group::Data); }
TEST(ProfileDifferential, Stack) { RunGroup(Group::Stack); }
TEST(ProfileDifferential, ArithmeticAndBits) { RunGroup(Group::Alu); }
TEST(ProfileDifferential, UnaryMultiplyDivide) { RunGroup(Group::Unary); }
TEST(ProfileDifferential, ShiftsAndRotates) { RunGroup(Group::Shift); }
TEST(ProfileDifferential, ControlTransfer) { RunGroup(Group::Control); }
TEST(ProfileDifferential, StringInstructions) { RunGroup(Group::String); }
TEST(ProfileDifferential, FlagInstructions) { RunGroup(Group::Flags); }

}  // namespace
}  // namespace zavik::diff
