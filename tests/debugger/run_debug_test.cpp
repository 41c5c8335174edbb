// zavik-run's debug options on a C guest with its symbol list: where each kind of
// breakpoint stops, what it reports, the outputs at the stop, the trace and the prompt.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <fstream>
#include <regex>
#include <sstream>

#include "debugger/symbols.h"
#include "support/testkit.h"

namespace zavik {
namespace {

// Starts the zavik-run program as a child process on the guest `debuggee` and checks its exit
// status, its two output streams and the files it leaves. The fixture first loads the guest's
// symbol list, so expected addresses come from that list and not from fixed numbers. Tests of the
// state at the end go through StateAfter, which adds the output file and the image to the options;
// the others call RunZavik directly. The expected statuses are 0 for a guest that ends or runs out
// its ticks, 4 for a run that stopped at a breakpoint and 2 for bad usage.
struct Result {
  int status = -1;
  std::string out, err;
};

// The whole input is written up front, so a prompt session is a fixed script and cannot react to
// what the program prints. Both streams are read only after the wait, since QProcess buffers them
// meanwhile.
Result RunZavik(const QStringList& args, const std::string& input = "") {
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments(args);
  proc.start();
  proc.write(input.data(), static_cast<qint64>(input.size()));
  // Closing the channel gives the child an end of file after the last command; a prompt still
  // reading would otherwise wait for more.
  proc.closeWriteChannel();
  proc.waitForFinished(120000);
  Result r;
  // An exit code means something only after a normal exit. A crash becomes -1, which matches none
  // of the statuses the tests expect.
  r.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  r.out = proc.readAllStandardOutput().toStdString();
  r.err = proc.readAllStandardError().toStdString();
  return r;
}

using test::Slurp;

QString Q(const std::string& s) { return QString::fromStdString(s); }

class DebugOptions : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test compares against addresses
  // left at 0. Load returns an error text, empty on success.
  void SetUp() override {
    ASSERT_EQ(symbols.Load(sym), "");
    const Symbol* f = symbols.Find("add_points");
    const Symbol* s = symbols.Find("score");
    ASSERT_TRUE(f && s);
    addPoints = f->address;
    score = s->address;
  }
  // The state file's JSON after a run with `args`.
  QJsonObject StateAfter(QStringList args, Result& r) {
    // `args` is a copy, so the caller's list stays as it was. If the file holds no valid JSON the
    // object comes out empty, and lookups then give "" or 0 instead of failing by themselves.
    const std::string state = test::TempDir("state") + "/state.json";
    args << "--state" << Q(state) << Q(image);
    r = RunZavik(args);
    return QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(state))).object();
  }
  std::string image = test::Guest("debuggee");
  std::string sym = std::string(GUEST_DIR) + "/debuggee.sym";
  SymbolTable symbols;
  uint32_t addPoints = 0, score = 0;
};

// Eight upper-case digits with leading zeros, the way the program prints addresses: 0x2E becomes
// 0000002E.
std::string Hex8(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

TEST_F(DebugOptions, WithoutBreakpointsTheGuestRunsToItsEnd) {
  Result r;
  const QJsonObject s = StateAfter({}, r);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s["end"].toString(), "shutdown");
}

TEST_F(DebugOptions, ACodeBreakpointStopsBeforeTheInstruction) {
  // The same place given by name and as bare hexadecimal digits must give the same report, symbol
  // name included.
  for (const QString& where : {QString("add_points"), Q(Hex8(addPoints))}) {
    SCOPED_TRACE(where.toStdString());
    Result r;
    const QJsonObject s = StateAfter({"--break", where}, r);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("break: code at " + Hex8(addPoints) + " add_points\n"), std::string::npos) << r.err;
    // JSON numbers are doubles, which hold every 32-bit value exactly; an int would not reach
    // addresses from 0x80000000 up.
    EXPECT_EQ(static_cast<uint32_t>(s["eip"].toDouble()), addPoints);
    EXPECT_EQ(s["end"].toString(), "break");
  }
}

TEST_F(DebugOptions, AWatchpointNamesTheWriterAndTheValues) {
  const std::string memory = test::TempDir("memory") + "/data.bin";
  Result r;
  StateAfter({"--watch", "score:4", "--memory", Q(memory)}, r);
  EXPECT_EQ(r.status, 4);
  // The captured digits are the address of the writing instruction. The pattern demands an offset
  // after the name, so a hit at the very start of add_points would not match.
  const std::regex hit("break: watch at ([0-9A-F]{8}) add_points\\+0x[0-9a-f]+\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, hit)) << r.err;
  const uint32_t writer = static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16));
  EXPECT_GT(writer, addPoints);
  EXPECT_NE(r.err.find("watch: 4 bytes at " + Hex8(score) + " score: 00000000 -> 00000005\n"), std::string::npos)
      << r.err;
  const std::string data = Slurp(memory);
  // `score` is used directly as an index, so the memory file must begin at data address 0. The
  // size check covers all four watched bytes before one is read.
  ASSERT_GE(data.size(), score + 4);
  // The low byte comes first in memory: 00000005 is stored as 05 00 00 00.
  EXPECT_EQ(data[score], 5) << "the memory output is not the one at the hit";
}

TEST_F(DebugOptions, AnApiBreakpointStopsAtItsCommand) {
  Result r;
  const QJsonObject s = StateAfter({"--break-api", "0x118"}, r);
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("break: api at "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" main+0x"), std::string::npos) << "the gate call is in main: " << r.err;
  EXPECT_NE(r.err.find("api: command 00000118 at list entry "), std::string::npos) << r.err;
}

TEST_F(DebugOptions, BadBreakpointsAreBadUsage) {
  // In turn: an unknown symbol, a command that is no number, a length of zero, a function where
  // data is wanted, a symbol file that is not there and a limit of zero lines.
  for (const QStringList& args : {QStringList{"--break", "nosuch"}, QStringList{"--break-api", "x"},
                                  QStringList{"--watch", "score:0"}, QStringList{"--watch", "main"},
                                  QStringList{"--symbols", Q(test::TempDir("none") + "/none.sym")},
                                  QStringList{"--trace-limit", "0"}}) {
    const Result r = RunZavik(QStringList(args) << Q(image));
    EXPECT_EQ(r.status, 2) << args.join(' ').toStdString() << "\n" << r.err;
  }
}

TEST_F(DebugOptions, TheTraceHasALineForEachInstruction) {
  const std::string trace = test::TempDir("trace") + "/trace.txt";
  const Result r = RunZavik({"--trace", Q(trace), "--trace-limit", "4", "--ticks", "1", Q(image)});
  EXPECT_EQ(r.status, 0) << "the guest ends within its first tick: " << r.err;
  std::istringstream lines(Slurp(trace));
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // Four instruction lines, as the limit allows, and the closing note about the limit.
  ASSERT_EQ(got.size(), 5u) << Slurp(trace);
  // The start-up: its jump over the header, then the loads of the copy's registers.
  const std::regex row(R"(^000000 0007:([0-9A-F]{8}) (\S+) +((?:[0-9A-F]{2} )*[0-9A-F]{2}) +(\S.*?)( ; (.*))?$)");
  // Groups of the pattern: 1 the offset, 2 the symbol, 3 the instruction bytes, 4 the disassembly,
  // 5 the optional tail with its separator, 6 the changed registers alone.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(got[0], m, row)) << got[0];
  EXPECT_EQ(m[1].str(), "00000000");
  EXPECT_EQ(m[2].str(), "_start");
  EXPECT_EQ(m[3].str().substr(0, 2), "E9") << "the start-up begins with a jump";
  EXPECT_EQ(m[4].str().rfind("jmp", 0), 0u) << got[0];
  EXPECT_FALSE(m[5].matched) << "a jump changes no register";
  ASSERT_TRUE(std::regex_match(got[1], m, row)) << got[1];
  EXPECT_TRUE(m[6].matched) << "a load names the register it changed: " << got[1];
  EXPECT_EQ(got[4], "trace: the limit of 4 lines is reached");
}

TEST_F(DebugOptions, ThePromptDrivenThroughAPipe) {
  // The order matters: the score is shown at each of the two stops, and `info` comes after the
  // second so that it counts two hits.
  const Result r = RunZavik({"--debug", Q(image)},
                            "break add_points\n"
                            "continue\n"
                            "x score 4\n"
                            "next\n"
                            "disas add_points 2\n"
                            "continue\n"
                            "x score 4\n"
                            "info\n"
                            "quit\n");
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.out.find("breakpoint 1: " + Hex8(addPoints) + " add_points: "), std::string::npos) << r.out;
  // Stopped at the first call: the score is 0; at the second: 5.
  EXPECT_NE(r.out.find(Hex8(score) + "  00 00 00 00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Hex8(score) + "  05 00 00 00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Hex8(addPoints) + " add_points: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1: code " + Hex8(addPoints) + " add_points hits 2"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("break: code at " + Hex8(addPoints) + " add_points"), std::string::npos) << r.err;
}

// A watch range the prompt cannot set says why and sets nothing.
TEST_F(DebugOptions, ThePromptRefusesAWatchPastTheData) {
  // The first range fits in 32 bits but not in the data memory; the second is longer than the 4096
  // bytes allowed.
  const Result r = RunZavik({"--debug", Q(image)}, "watch 0xFFFFFFF0:4\nwatch score:9999\nwatch score:4\ninfo\nquit\n");
  EXPECT_NE(r.out.find("watch FFFFFFF0:4 lies past the end of data memory ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("watch takes ADDR[:LEN] (LEN 1 to 4096)"), std::string::npos) << r.out;
  // The good range gets number 1, so the two refused ones used up no number.
  EXPECT_NE(r.out.find("breakpoint 1: watch " + Hex8(score) + ":4"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("2: watch"), std::string::npos) << "only the good range is set: " << r.out;
}

}  // namespace
}  // namespace zavik
