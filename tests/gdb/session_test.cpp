// Debian's gdb in batch mode against zavik-run --gdb on a C guest built with -g: source
// breakpoints, backtraces, locals and globals, watchpoints, finish, registers and memory;
// going back with reverse-continue and reverse-stepi; detaching and attaching again. Each
// test compares gdb's output with the lines it must show, in order.
#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "session/input.h"
#include "session/record.h"
#include "support/testkit.h"

namespace zavik {
namespace {

const std::string Image = std::string(GDB_GUEST_DIR) + "/gdbguest.bin";
const std::string Elf = std::string(GDB_GUEST_DIR) + "/gdbguest.elf";

class GdbSession : public testing::Test {
 protected:
  void TearDown() override {
    if (run_.state() == QProcess::NotRunning) return;
    run_.terminate();
    if (!run_.waitForFinished(10000)) run_.kill();
    run_.waitForFinished(5000);
  }

  // Starts zavik-run (or the desktop) --gdb on a free port and reads the port it names.
  void Start(const QStringList& extra = {}, const char* program = ZAVIK_RUN) {
    run_.setProgram(program);
    run_.setArguments(QStringList{"--gdb", "0"} + extra + QStringList{QString::fromStdString(Image)});
    run_.start();
    ASSERT_TRUE(run_.waitForStarted(10000));
    const std::regex waiting("waiting for gdb on 127\\.0\\.0\\.1:([0-9]+)");
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      run_.waitForReadyRead(100);
      err_ += run_.readAllStandardError().toStdString();
      std::smatch m;
      if (std::regex_search(err_, m, waiting)) port_ = std::stoi(m[1]);
    }
    ASSERT_NE(port_, 0) << err_;
  }

  // gdb's output (stdout and stderr) for the commands, after it has connected; the
  // source's folder is cut from the file names.
  std::string Gdb(const std::string& commands) {
    const std::string script = test::TempFile("session.gdb", "set pagination off\nset confirm off\ntarget remote 127.0.0.1:" +
                                                                  std::to_string(port_) + "\n" + commands);
    QProcess gdb;
    gdb.setProgram(GDB_PROGRAM);
    gdb.setArguments({"-batch", "-nx", "-x", QString::fromStdString(script), QString::fromStdString(Elf)});
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start();
    if (!gdb.waitForFinished(120000)) gdb.kill();
    std::string out = gdb.readAll().toStdString();
    const std::string source = GDB_GUEST_SOURCE;
    const std::string folder = source.substr(0, source.rfind('/') + 1);
    for (size_t at; (at = out.find(folder)) != std::string::npos;) out.erase(at, folder.size());
    return out;
  }

  // Every pattern matches a whole line of `out`, each on a line after the one before.
  static void ExpectLines(const std::string& out, const std::vector<std::string>& patterns) {
    std::istringstream in(out);
    std::string line;
    size_t next = 0;
    while (next < patterns.size() && std::getline(in, line))
      if (std::regex_match(line, std::regex(patterns[next]))) ++next;
    EXPECT_EQ(next, patterns.size()) << "missing: " << (next < patterns.size() ? patterns[next] : "") << "\nin:\n"
                                     << out;
  }

  // The register lines of "info registers".
  static std::vector<std::string> Registers(const std::string& out) {
    std::istringstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (std::regex_match(line, std::regex(R"([a-z][a-z0-9]+ +0x[0-9a-f]+ .*)"))) lines.push_back(line);
    return lines;
  }

  // Ends this zavik-run, so that the next Start makes another.
  void Stop() {
    TearDown();
    port_ = 0;
    err_.clear();
  }

  QProcess run_;
  std::string err_;
  int port_ = 0;
};

// A session of the guest recorded as the desktop records one (the program named as
// zavik-run, so that the replay runs the image of its command line).
std::string Recording() {
  const std::string path = test::TempDir("gdb-recording") + "/guest.rec";
  HeadlessHost inner;
  inner.messages = nullptr;
  RecordingHost recorder(inner, path);
  EXPECT_TRUE(recorder.Ok());
  Player p(recorder, ZAVIK_RUN, Image);
  recorder.Attach(p);
  p.Start();
  for (int i = 0; i < 20 && !p.Ended(); ++i) {
    inner.virtualSeconds += 0.020;
    SendInput(p, InputEvent{InputKind::ClockRefresh});
    SendInput(p, InputEvent{InputKind::Tick});
  }
  return path;
}

TEST_F(GdbSession, BreaksStepsAndReadsAtSourceLevel) {
  Start();
  const std::string out = Gdb(
      "break bump\nbreak gdbguest.c:13\ncontinue\nbt\ncontinue\nbt\nprint v\nfinish\nprint counter\nprint seed\n"
      "delete\nwatch counter\ncontinue\nprint next\ninfo registers\nx/8xw $esp\ndelete\ncontinue\n");
  ExpectLines(out, {
                       R"(Breakpoint 1 at 0x[0-9a-f]+: file gdbguest.c, line 18\.)",
                       R"(Breakpoint 2 at 0x[0-9a-f]+: file gdbguest.c, line 13\.)",
                       R"(Breakpoint 1, bump \(step=1\) at gdbguest.c:18)",
                       R"(#0  bump \(step=1\) at gdbguest.c:18)",
                       R"(#1  0x[0-9a-f]+ in main \(\) at gdbguest.c:23)",
                       R"(Breakpoint 2, twice \(v=1\) at gdbguest.c:13)",
                       R"(#0  twice \(v=1\) at gdbguest.c:13)",
                       R"(#1  0x[0-9a-f]+ in bump \(step=1\) at gdbguest.c:18)",
                       R"(#2  0x[0-9a-f]+ in main \(\) at gdbguest.c:23)",
                       R"(\$1 = 1)",
                       R"(0x[0-9a-f]+ in bump \(step=1\) at gdbguest.c:18)",
                       R"(Value returned is \$2 = 2)",
                       R"(\$3 = 0)",
                       R"(\$4 = 7)",
                       R"(Hardware watchpoint 3: counter)",
                       R"(Old value = 0)",
                       R"(New value = 2)",
                       R"(\$5 = 2)",
                       R"(eax +0x[0-9a-f]+ +-?[0-9]+)",
                       R"(esp +0x[0-9a-f]+ +0x[0-9a-f]+)",
                       R"(eip +0x[0-9a-f]+ +0x[0-9a-f]+ <bump\+[0-9]+>)",
                       R"(eflags +0x[0-9a-f]+ +\[ .* \])",
                       R"(gs +0x[0-9a-f]+ +[0-9]+)",
                       R"(0x[0-9a-f]+:(\s+0x[0-9a-f]{8}){4})",
                       R"(0x[0-9a-f]+:(\s+0x[0-9a-f]{8}){4})",
                       R"(\[Inferior 1 \(Remote target\) exited normally\])",
                   });
  ASSERT_TRUE(run_.waitForFinished(30000));
  EXPECT_EQ(run_.exitCode(), 0);
}

TEST_F(GdbSession, GoesBackToTheWriteOfAWatchedGlobalAndOverAFarCall) {
  Start();
  const std::string out = Gdb(
      "break gdbguest.c:26\ncontinue\nprint counter\nwatch counter\nreverse-continue\nprint counter\nprint step\n"
      "reverse-continue\nprint counter\ndelete\nbreak gdbguest.c:26\ncontinue\nreverse-next\n"
      "continue\n"
      "while *(unsigned char *)$pc != 0x9a\n  reverse-stepi\nend\nx/i $pc\n"
      "print $ebx == (int)&random_list\nstepi\nprint $ebx == (int)&random_list + 16\n"
      "monitor ticks\ndetach\n");
  ExpectLines(out, {
                       R"(Breakpoint 1, main \(\) at gdbguest.c:26)",
                       R"(\$1 = 20)",
                       R"(Hardware watchpoint 2: counter)",
                       R"(Old value = 20)",
                       R"(New value = 12)",
                       R"((0x[0-9a-f]+ in )?bump \(step=4\) at gdbguest.c:19)",
                       R"(\$2 = 12)",
                       R"(\$3 = 4)",
                       R"(Old value = 12)",
                       R"(New value = 6)",
                       R"(\$4 = 6)",
                       R"(Breakpoint 3, main \(\) at gdbguest.c:26)",
                       R"(25\s+zavik_call\(random_list\);)",
                       R"(Breakpoint 3, main \(\) at gdbguest.c:26)",
                       R"(=> 0x[0-9a-f]+ <zavik_call\+[0-9]+>:\s+lcall\s+\$0xc7,\$0x0)",
                       R"(\$5 = 1)",
                       R"(\$6 = 1)",
                       R"(ticks [0-9]+, instructions [0-9]+)",
                       R"(\[Inferior 1 \(Remote target\) detached\])",
                   });
}

// Set before the first instruction, a watch on initialised data waits for the start-up's
// copy of the data image: the first write it sees is main's.
TEST_F(GdbSession, AWatchSetAtTheStartWaitsForTheDataCopy) {
  Start();
  ExpectLines(Gdb("watch seed\ncontinue\nprint seed\nkill\n"),
              {R"(Hardware watchpoint 1: seed)", R"(New value = 20)", R"(main \(\) at gdbguest.c:2[67])", R"(\$1 = 20)"});
}

TEST_F(GdbSession, ReverseStepFromTheStartSaysSo) {
  Start();
  ExpectLines(Gdb("reverse-stepi\nstepi\nreverse-stepi\nprint $pc\n"),
              {R"(No more reverse-execution history\.)", R"(\$1 = \(void \(\*\)\(\)\) 0x0 <_start>)"});
}

TEST_F(GdbSession, DetachesAndAttachesAgain) {
  // The player's own breakpoint stops the guest again after gdb has gone.
  Start({"--break", "twice"});
  ExpectLines(Gdb("continue\nprint v\ndetach\n"), {R"(Program received signal SIGTRAP, Trace/breakpoint trap\.)",
                                                   R"(twice \(v=1\) at gdbguest.c:12)", R"(\$1 = 1)",
                                                   R"(\[Inferior 1 \(Remote target\) detached\])"});
  ExpectLines(Gdb("print v\nbt\nkill\n"), {R"(\$1 = 2)", R"(#1  0x[0-9a-f]+ in bump \(step=2\) at gdbguest.c:18)"});
  ASSERT_TRUE(run_.waitForFinished(30000));
  EXPECT_EQ(run_.exitCode(), 4);  // ended by the debugger
}

TEST_F(GdbSession, AReplayStopsBeforeItsFirstInstruction) {
  const QString rec = QString::fromStdString(Recording());
  Start({"--replay", rec});
  ExpectLines(Gdb("print $pc\nmonitor ticks\nbreak twice\ncontinue\nprint v\nkill\n"),
              {R"(\$1 = \(void \(\*\)\(\)\) 0x0 <_start>)", R"(ticks 0, instructions 0)",
               R"(Breakpoint 1, twice \(v=1\) at gdbguest.c:1[23])", R"(\$2 = 1)"});
}

// Backwards from a point of a replay: the registers are those of a straight run to the
// same instruction count.
TEST_F(GdbSession, AReverseStepInAReplayMeetsAStraightRun) {
  const QString rec = QString::fromStdString(Recording());
  Start({"--replay", rec, "--stop-at-instr", "120"});
  const std::string back = Gdb("monitor ticks\nreverse-stepi\nreverse-stepi\nmonitor ticks\ninfo registers\nkill\n");
  ExpectLines(back, {R"(ticks [0-9]+, instructions 120)", R"(ticks [0-9]+, instructions 118)"});
  Stop();
  Start({"--replay", rec, "--stop-at-instr", "118"});
  const std::string straight = Gdb("monitor ticks\ninfo registers\nkill\n");
  ExpectLines(straight, {R"(ticks [0-9]+, instructions 118)"});
  ASSERT_EQ(Registers(straight).size(), 16u) << straight;
  EXPECT_EQ(Registers(back), Registers(straight));
}

// The desktop's stub (offscreen): the guest waits before its first instruction, and gdb's
// requests go through the console's toggles.
TEST_F(GdbSession, TheDesktopWaitsForGdb) {
  Start({}, ZAVIK_DESKTOP);
  ExpectLines(Gdb("break bump\ncontinue\nbt\nstepi\nwatch counter\ncontinue\nmonitor toggle LOG\nkill\n"),
              {R"(Breakpoint 1, bump \(step=1\) at gdbguest.c:18)", R"(#1  0x[0-9a-f]+ in main \(\) at gdbguest.c:23)",
               R"(Old value = 0)", R"(New value = 2)", R"(LOG on)"});
  ASSERT_TRUE(run_.waitForFinished(30000));
  EXPECT_EQ(run_.exitCode(), 0);
}

// The 64-bit total since the image was loaded, beside the 32-bit count; a reverse step takes
// it back with the count.
TEST_F(GdbSession, TellsTheInstructionTotal) {
  Start({"--stop-at-instr", "120"});
  ExpectLines(Gdb("monitor instructions\nreverse-stepi\nmonitor instructions\nkill\n"),
              {R"(instructions 120 \(count 120\))", R"(instructions 119 \(count 119\))"});
}

TEST_F(GdbSession, TheDesktopTellsTheInstructionTotal) {
  Start({}, ZAVIK_DESKTOP);
  ExpectLines(Gdb("monitor instructions\nkill\n"), {R"(instructions 0 \(count 0\))"});
}

TEST_F(GdbSession, StopsAtATick) {
  Start({"--stop-at-tick", "3"});
  ExpectLines(Gdb("monitor ticks\nkill\n"), {R"(ticks 2, instructions [1-9][0-9]*)"});
}

}  // namespace
}  // namespace zavik
