// The source lines read from the guest's DWARF (libdw): the line of an address, the
// addresses of a line, a line's range for stepping, and what the debugger's front ends
// make of them (zavik-run's --break FILE:LINE and the hit's "file:line").
#include <gtest/gtest.h>

#include <QProcess>

#include "debugger/source_lines.h"
#include "debugger/symbols.h"
#include "support/testkit.h"

namespace zavik {
namespace {

const std::string Dir = GDB_GUEST_DIR;

struct Lines : testing::Test {
  void SetUp() override {
    ASSERT_EQ(lines.Load(Dir + "/gdbguest.elf"), "");
    ASSERT_EQ(symbols.Load(Dir + "/gdbguest.sym"), "");
  }
  SourceLines lines;
  SymbolTable symbols;
};

TEST_F(Lines, NameTheLineOfAnAddressAndTheAddressesOfALine) {
  // Line 13 is the first statement of twice, after its prologue.
  const std::vector<uint32_t> at = lines.AddressesOf("gdbguest.c", 13);
  ASSERT_EQ(at.size(), 1u);
  const Symbol* twice = symbols.Find("twice");
  ASSERT_TRUE(twice);
  EXPECT_GT(at[0], twice->address);
  EXPECT_EQ(lines.Describe(at[0]), "gdbguest.c:13");
  EXPECT_EQ(lines.Describe(twice->address), "gdbguest.c:12");
  // The whole path names it too, and a line without code has no address.
  EXPECT_EQ(lines.AddressesOf(GDB_GUEST_SOURCE, 13), at);
  EXPECT_TRUE(lines.AddressesOf("gdbguest.c", 11).empty());
  EXPECT_TRUE(lines.AddressesOf("other.c", 13).empty());
  // Past the code there is no line.
  EXPECT_FALSE(lines.At(0x7fffffff));
}

TEST_F(Lines, ALineRangeCoversTheLineAndNoMore) {
  const uint32_t start = lines.AddressesOf("gdbguest.c", 18).at(0);
  const auto range = lines.LineRange(start);
  ASSERT_TRUE(range);
  EXPECT_LE(range->begin, start);
  EXPECT_GT(range->end, start);
  for (uint32_t a = range->begin; a < range->end; ++a) EXPECT_EQ(lines.Describe(a), "gdbguest.c:18") << a;
  EXPECT_NE(lines.Describe(range->end), "gdbguest.c:18");
}

TEST(LinesOfAnElfWithoutDebugInformation, AreNone) {
  SourceLines lines;
  EXPECT_NE(lines.Load(std::string(GDB_GUEST_DIR) + "/missing.elf"), "");
  EXPECT_TRUE(lines.Empty());
}

struct RunResult {
  int status = -1;
  std::string err;
};

RunResult ZavikRun(const QStringList& args) {
  QProcess proc;
  proc.start(ZAVIK_RUN, args + QStringList{QString::fromStdString(Dir + "/gdbguest.bin")});
  proc.waitForFinished(60000);
  return {proc.exitCode(), proc.readAllStandardError().toStdString()};
}

TEST(BreakOnALine, StopsThereAndNamesTheLine) {
  const RunResult r = ZavikRun({"--break", "gdbguest.c:18"});
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find(" bump+0x"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nline: gdbguest.c:18\n"), std::string::npos) << r.err;
  const RunResult none = ZavikRun({"--break", "gdbguest.c:11"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no code at gdbguest.c:11"), std::string::npos) << none.err;
}

TEST(BreakOnAWordThatIsHexToo, TakesTheSymbolWithANote) {
  // add is never called: the run goes to its end.
  const RunResult symbol = ZavikRun({"--break", "add"});
  EXPECT_EQ(symbol.status, 0) << symbol.err;
  EXPECT_NE(symbol.err.find("--break add is the symbol add at"), std::string::npos) << symbol.err;
  // 0x makes it the address 0xADD, past the code.
  const RunResult hex = ZavikRun({"--break", "0xadd"});
  EXPECT_EQ(hex.err.find("is the symbol"), std::string::npos) << hex.err;
}

// seed = 7 is initialised data: the start-up's copy writes it before the first system
// call; held until that call, the watch sees main's write of counter into it instead.
TEST(WatchAfterStart, WaitsForTheStartUpsDataCopy) {
  const RunResult copy = ZavikRun({"--watch", "seed:4"});
  EXPECT_EQ(copy.status, 4);
  EXPECT_NE(copy.err.find("seed: 00 -> 07\n"), std::string::npos) << copy.err;
  const RunResult after = ZavikRun({"--watch", "seed:4", "--watch-after-start"});
  EXPECT_EQ(after.status, 4);
  EXPECT_NE(after.err.find(": 00000007 -> 00000014\n"), std::string::npos) << after.err;
  EXPECT_NE(after.err.find("line: gdbguest.c:26"), std::string::npos) << after.err;
}

}  // namespace
}  // namespace zavik
