// zavik-run's --trace on a guest of prefixed and repeated instructions, a legacy image and
// a profile image: the lines of those instructions; a trace cut by its limit, wherever the
// limit falls among the pieces the file is written in, is the start of the whole trace;
// the whole trace is written out when the run ends before the limit.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/native_compare.h"
#include "support/testkit.h"

namespace zavik {
namespace {

struct TraceCase {
  const char* name;
  const char* guest;
  // The lines from the first `mov ecx, 0x3` to the first round of the loop, in order.
  std::vector<std::string> forms;
};

// The legacy rules run each repetition of a string instruction as an instruction of its
// own; the 80386 profile runs the whole repeated instruction at once. A segment or
// operand-size prefix shares the line of the instruction it belongs to.
const TraceCase Cases[] = {
    {"Legacy",
     "trace_forms",
     {"000000 0007:00000038                      B9 03 00 00 00        mov ecx, 0x3 ; ECX=00000003",
      "000000 0007:0000003D                      F3 A4                 rep movsb",
      "000000 0007:0000003E                      A4                    movsb ; ECX=00000002 ESI=00000009 EDI=0000000D",
      "000000 0007:0000003E                      A4                    movsb ; ECX=00000001 ESI=0000000A EDI=0000000E",
      "000000 0007:0000003E                      A4                    movsb ; ECX=00000000 ESI=0000000B EDI=0000000F",
      "000000 0007:0000003F                      B9 02 00 00 00        mov ecx, 0x2 ; ECX=00000002",
      "000000 0007:00000044                      B8 44 33 22 11        mov eax, 0x11223344 ; EAX=11223344",
      "000000 0007:00000049                      F3 AB                 rep stosd",
      "000000 0007:0000004A                      AB                    stosd ; ECX=00000001 EDI=00000013",
      "000000 0007:0000004A                      AB                    stosd ; ECX=00000000 EDI=00000017",
      "000000 0007:0000004B                      26 8B 1D 08 00 00 00  mov ebx, [es:0x8] ; EBX=04030201",
      "000000 0007:00000052                      66 B8 66 55           mov ax, 0x5566 ; EAX=11225566",
      "000000 0007:00000056                      31 D2                 xor edx, edx",
      "000000 0007:00000058                      42                    inc edx ; EDX=00000001 EFLAGS=00007202"}},
    {"Profile",
     "trace_forms_386",
     {"000000 0007:0000003C                      B9 03 00 00 00        mov ecx, 0x3 ; ECX=00000003",
      "000000 0007:00000041                      F3 A4                 rep movsb",
      "000000 0007:00000042                      A4                    movsb ; ECX=00000000 ESI=0000100B EDI=0000100F",
      "000000 0007:00000043                      B9 02 00 00 00        mov ecx, 0x2 ; ECX=00000002",
      "000000 0007:00000048                      B8 44 33 22 11        mov eax, 0x11223344 ; EAX=11223344",
      "000000 0007:0000004D                      F3 AB                 rep stosd",
      "000000 0007:0000004E                      AB                    stosd ; ECX=00000000 EDI=00001017",
      "000000 0007:0000004F                      26 8B 1D 08 10 00 00  mov ebx, [es:0x1008] ; EBX=04030201",
      "000000 0007:00000056                      66 B8 66 55           mov ax, 0x5566 ; EAX=11225566",
      "000000 0007:0000005A                      31 D2                 xor edx, edx ; EFLAGS=00007246",
      "000000 0007:0000005C                      42                    inc edx ; EDX=00000001 EFLAGS=00007202"}},
};

// The name alone in the tests' descriptions.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

constexpr int Rounds = 4000;  // of the guests' loop

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Trace : public testing::TestWithParam<TraceCase> {
 protected:
  // The trace file of a run with this limit (the guest's AppExit comes in its third tick,
  // after which it runs no instruction).
  std::string TraceWithLimit(long limit, const std::string& options = "") {
    const std::string path = Dir() + "/trace.txt";
    Run("--ticks 5 --trace " + test::ShellQuoted(path) + " --trace-limit " + std::to_string(limit) + " " + options);
    return test::Slurp(path);
  }
  void Run(const std::string& options) {
    const test::ProgramRun r = test::RunCommand(test::ShellQuoted(ZAVIK_RUN) + " " + options + " " +
                                                test::ShellQuoted(test::Guest(GetParam().guest)) + " 2>&1");
    EXPECT_EQ(r.status, 3) << options << "\n" << r.output;
  }
  std::string Dir() const { return test::TempDir(std::string("trace_") + GetParam().name); }
};

TEST_P(Trace, PrefixedAndRepeatedInstructionsHaveTheirLines) {
  const std::vector<std::string> lines = Lines(TraceWithLimit(200));
  const std::vector<std::string>& forms = GetParam().forms;
  size_t first = 0;
  while (first < lines.size() && lines[first] != forms.front()) ++first;
  ASSERT_LT(first, lines.size()) << "no line " << forms.front();
  for (size_t i = 0; i < forms.size(); ++i) {
    ASSERT_LT(first + i, lines.size());
    EXPECT_EQ(lines[first + i], forms[i]);
  }
}

TEST_P(Trace, TheWholeTraceIsWrittenWhenTheRunEndsFirst) {
  const std::string whole = TraceWithLimit(1000000);
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(whole.back(), '\n');
  const std::vector<std::string> lines = Lines(whole);
  ASSERT_GT(lines.size(), size_t{3 * Rounds});
  EXPECT_NE(lines.back().find("call 0xc7:0x0"), std::string::npos) << "the last line is AppExit's: " << lines.back();
  EXPECT_EQ(whole.find("trace: the limit"), std::string::npos);
  size_t rounds = 0;
  for (const std::string& line : lines) rounds += line.find(" inc edx ; EDX=") != std::string::npos;
  EXPECT_EQ(rounds, size_t{Rounds});
}

// Limits within the first piece written, across several and just short of the end: the
// trace is the whole one's first lines and the note of the limit, nothing lost or doubled.
TEST_P(Trace, ALimitCutsTheTraceAtThatLine) {
  const std::vector<std::string> whole = Lines(TraceWithLimit(1000000));
  for (const long limit : {1L, 799L, 5003L, static_cast<long>(whole.size()) - 1}) {
    std::string expected;
    for (long i = 0; i < limit; ++i) expected += whole[static_cast<size_t>(i)] + "\n";
    expected += "trace: the limit of " + std::to_string(limit) + " lines is reached\n";
    EXPECT_EQ(TraceWithLimit(limit), expected) << "limit " << limit;
  }
}

// A run put back from a state saved after the first tick traces what the whole run traces
// from there on; only the ticks count again from 0.
TEST_P(Trace, ARunPutBackFromAStateGoesOnAsTheWholeTrace) {
  const std::vector<std::string> whole = Lines(TraceWithLimit(1000000));
  const std::string state = test::TempDir(std::string("trace_state_") + GetParam().name) + "/after1.state";
  Run("--ticks 1 --save-state " + test::ShellQuoted(state));
  const std::vector<std::string> after = Lines(TraceWithLimit(1000000, "--load-state " + test::ShellQuoted(state)));
  size_t from = 0;
  while (from < whole.size() && whole[from].rfind("000001 ", 0) != 0) ++from;
  ASSERT_EQ(after.size(), whole.size() - from);
  for (size_t i = 0; i < after.size(); ++i)
    ASSERT_EQ(after[i].substr(6), whole[from + i].substr(6)) << "line " << i + 1 << " after the state";
}

INSTANTIATE_TEST_SUITE_P(BothRuleSets, Trace, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
