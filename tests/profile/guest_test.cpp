// Profile images as guests: the debug output port and the stack guard, in the player and
// through zavik-run; and port 0xE9 of a legacy image, which stays the port it always was.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "console/console.h"
#include "core/cpu.h"
#include "image_kit.h"
#include "support/testkit.h"

namespace zavik {
namespace {

using test::Guest;
using test::ImageWithCode;
using test::ProfileImage;
using test::Rig;
using test::Slurp;
using test::TempDir;
using test::TempFile;

struct Result {
  int status = -1;
  std::string out, err;
};

Result RunZavik(const QStringList& args) {
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments(args);
  proc.start();
  proc.waitForFinished(120000);
  Result r;
  r.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  r.out = proc.readAllStandardOutput().toStdString();
  r.err = proc.readAllStandardError().toStdString();
  return r;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(DebugOutput, GoesToStdout) {
  const Result r = RunZavik({"--ticks", "50", Q(Guest("hello_output"))});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "hello, profile\n");
}

TEST(DebugOutput, GoesToTheOutputFileInstead) {
  const std::string dir = TempDir("output");
  const std::string file = dir + "/out.txt";
  const std::string state = dir + "/state.json";
  const Result r = RunZavik({"--ticks", "50", "--output", Q(file), "--state", Q(state), Q(Guest("hello_output"))});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Slurp(file), "hello, profile\n");
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(state))).object();
  EXPECT_EQ(json["profile"].toString().toStdString(), "i386");
}

TEST(DebugOutput, AnUnwritableOutputFileIsBadUsage) {
  const Result r = RunZavik({"--output", Q(TempDir("nowhere")), Q(Guest("hello_output"))});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// mov dx, 0xE9; mov al, 'A'; out dx, al; jmp $
const std::string OutToE9("\x66\xBA\xE9\x00\xB0\x41\xEE\xEB\xFE", 9);

// With "I/O" on, a legacy image's OUT to 0xE9 is logged as any port is, and nothing
// reaches the debug output; a profile image's reaches the debug output and is not logged.
TEST(DebugOutput, OnlyAProfileImageHasThePort) {
  for (const bool profiled : {false, true}) {
    Rig rig(TempFile(profiled ? "e9p.bin" : "e9l.bin", profiled ? ProfileImage(OutToE9) : ImageWithCode(OutToE9)));
    rig.p().con.Set(TIo, true);
    rig.Instructions(6);
    EXPECT_EQ(rig.p().con.Output.Text(), profiled ? "A" : "");
    EXPECT_EQ(rig.LogText().find("I/O:OUT byte (0x00E9), 0x41") != std::string::npos, !profiled) << rig.LogText();
  }
}

// The guard stops the push at the stack's lower end before it writes: the run ends at
// once with the message naming the pushing instruction (the CALL at recurse+1, whose
// return address no longer fits), and .bss keeps its last zero.
TEST(StackGuard, StopsARecursiveGuest) {
  const std::string dir = TempDir("guard");
  const std::string symbols = TempFile("recurse.sym", "00000100 T recurse\n00000020 T entry\n");
  const std::string memory = dir + "/memory.bin";
  const std::string log = dir + "/log.txt";
  const Result r = RunZavik({"--ticks", "50", "--symbols", Q(symbols), "--memory", Q(memory), "--log", Q(log),
                             Q(Guest("recurse"))});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("box: stack overflow at 00000101 recurse+0x1\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ended at once: stack overflow at 00000101 recurse+0x1"), std::string::npos) << r.err;
  EXPECT_NE(Slurp(log).find("stack overflow at 00000101 recurse+0x1"), std::string::npos);
  const std::string data = Slurp(memory);
  ASSERT_EQ(data.size(), 0x3000u);
  EXPECT_EQ(data.substr(0x1FFC, 4), std::string(4, '\0'));
  EXPECT_EQ(data.substr(0x2000, 4), "ZZZZ");  // the last push that fitted: EAX, 0x5A5A5A5A
}

// Every kind of push meets the guard, and without symbols the message is the address.
TEST(StackGuard, EveryPushMeetsIt) {
  struct Push {
    const char* name;
    std::string code;
  };
  // ESP = the stack's lower end (0x2000), then the push.
  const std::string atLimit("\xBC\x00\x20\x00\x00", 5);
  const Push pushes[] = {{"push eax", "\x50"},           {"push imm8", "\x6A\x01"},
                         {"push word", "\x66\x50"},      {"pushfd", "\x9C"},
                         {"pushad", "\x60"},             {"call", std::string("\xE8\x00\x00\x00\x00", 5)},
                         {"enter", std::string("\xC8\x04\x00\x00", 4)}, {"push r/m", "\xFF\x30"}};
  for (const Push& p : pushes) {
    Rig rig(TempFile("push.bin", ProfileImage(atLimit + p.code + "\xEB\xFE")));
    rig.Instructions(5);
    ASSERT_TRUE(rig.p().Ended()) << p.name;
    EXPECT_EQ(rig.p().EndReason(), "stack overflow at 00000021") << p.name;
    EXPECT_EQ(static_cast<uint32_t>(rig.p().cpu.Regs[ESP]), 0x2000u) << p.name;
  }
}

// Pushes that end exactly at the stack's lower end are no overflow: ESP = 0x2008, then
// ENTER 0x100, 1 (EBP and the frame pointer) or two PUSHes.
TEST(StackGuard, PushesDownToTheLowerEndFit) {
  const std::string above("\xBC\x08\x20\x00\x00", 5);
  for (const std::string& code : {std::string("\xC8\x00\x01\x01", 4), std::string("\x50\x50")}) {
    Rig rig(TempFile("fits.bin", ProfileImage(above + code + "\xEB\xFE")));
    rig.Instructions(6);
    EXPECT_FALSE(rig.p().Ended()) << rig.p().EndReason();
    EXPECT_EQ(rig.p().cpu.EIP, 28u + 5u + code.size());
  }
}

}  // namespace
}  // namespace zavik
