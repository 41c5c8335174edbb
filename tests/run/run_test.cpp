// zavik-run as a program: its options, exit statuses and output files.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <fstream>

#include "support/testkit.h"

namespace zavik {
namespace {

using test::Guest;
using test::TempDir;
using test::TempFile;

struct Result {
  int status = -1;
  std::string err;
};

Result RunZavik(const QStringList& args) {
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments(args);
  proc.start();
  proc.waitForFinished(120000);
  Result r;
  r.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  r.err = proc.readAllStandardError().toStdString();
  return r;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

QJsonObject State(const std::string& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(path))).object();
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(ZavikRun, BadUsageExitsWithTwo) {
  const std::string events = TempFile("bad.events", "0 key\n");
  const std::string wrongVerb = TempFile("verb.events", "3 jump 1 2\n");
  const QStringList cases[] = {
      {},
      {"--ticks"},
      {"--ticks", "many", Q(Guest("idle"))},
      {"--bogus", Q(Guest("idle"))},
      {"--answer", "maybe", Q(Guest("idle"))},
      {"--clock", "25:00:00", Q(Guest("idle"))},
      {"--on", "nothing", Q(Guest("idle"))},
      {"--events", Q(events), Q(Guest("idle"))},
      {"--events", Q(wrongVerb), Q(Guest("idle"))},
      {"--events", Q(TempDir("x") + "/missing"), Q(Guest("idle"))},
      {Q(Guest("idle")), Q(Guest("idle"))},
  };
  for (const auto& args : cases) {
    const Result r = RunZavik(args);
    EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
    EXPECT_NE(r.err.find("usage: zavik-run"), std::string::npos) << args.join(' ').toStdString();
  }
}

TEST(ZavikRun, ABadImageEndsAtOnceWithItsBoxOnStderr) {
  const std::string dir = TempDir("out");
  const Result r = RunZavik({"--state", Q(dir + "/s.json"), Q(TempFile("text.bin", "no image here, only text\n"))});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("box: ZAVIK実行ファイルではありません\n"), std::string::npos) << r.err;
  EXPECT_EQ(State(dir + "/s.json")["end"].toString(), "immediate");
}

TEST(ZavikRun, TheTickLimitEndsWithThreeAndWritesTheOutputs) {
  const std::string dir = TempDir("out");
  const Result r = RunZavik({"--ticks", "7", "--on", "API", "--state", Q(dir + "/s.json"), "--log", Q(dir + "/l.txt"),
                        "--memory", Q(dir + "/m.bin"), Q(Guest("idle"))});
  EXPECT_EQ(r.status, 3) << r.err;
  const QJsonObject s = State(dir + "/s.json");
  EXPECT_EQ(s["end"].toString(), "ticks");
  EXPECT_EQ(s["ticks"].toInt(), 7);
  EXPECT_EQ(s["cs"].toInt(), 7);
  EXPECT_EQ(s["gs"].toInt(), 39);
  EXPECT_TRUE(s["toggles"].toObject()["API"].toBool());
  EXPECT_TRUE(s["toggles"].toObject()["emu"].toBool());
  EXPECT_TRUE(s["windows"].toArray().isEmpty());
  EXPECT_EQ(std::filesystem::file_size(dir + "/m.bin"), 0x100u);
  EXPECT_EQ(Slurp(dir + "/l.txt"), "");
}

// A write through CS pauses the machine in step mode; the user switches "emu" on; the
// next instruction is undefined. The log holds both register dumps, newest first.
TEST(ZavikRun, WriteProtectionThenUndefinedOpcode) {
  const std::string dir = TempDir("out");
  const std::string events = TempFile("emu.events", "# the user switches emu on again\n5 toggle emu\n");
  const Result r = RunZavik({"--ticks", "10", "--events", Q(events), "--state", Q(dir + "/s.json"), "--log",
                        Q(dir + "/l.txt"), Q(Guest("cs_write"))});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(Slurp(dir + "/l.txt"),
            "PANIC : D6EBFE000000 OpCode\r\n"
            "EAX:11223344 ECX:00000000 EDX:00000000 EBX:00000000\r\n"
            "ESP:00000000 EBP:00000000 ESI:00000000 EDI:00000000\r\n"
            "CS:0007 DS:000F ES:000F FS:000F GS:0027 SS:000F\r\n"
            "EFLAGS:007202(CF:0,ZF:0,SF:0,OF:0)\r\n"
            "EIP:00000023 NEW:00000024 LIST:FFFFFFDB IPS:0000000004\r\n"
            "MemoryWriteProtect:[0007:00000040]=(00000044):\r\n"
            "EAX:11223344 ECX:00000000 EDX:00000000 EBX:00000000\r\n"
            "ESP:00000000 EBP:00000000 ESI:00000000 EDI:00000000\r\n"
            "CS:0007 DS:000F ES:000F FS:000F GS:0027 SS:000F\r\n"
            "EFLAGS:007202(CF:0,ZF:0,SF:0,OF:0)\r\n"
            "EIP:0000001E NEW:00000023 LIST:FFFFFFD6 IPS:0000000003\r\n");
  const QJsonObject s = State(dir + "/s.json");
  EXPECT_EQ(s["caption"].toString().toStdString(), "Quenlo [ips:5] (00000024)");
  EXPECT_EQ(s["instr_count"].toInt(), 5);
  EXPECT_FALSE(s["toggles"].toObject()["emu"].toBool());
  EXPECT_TRUE(s["toggles"].toObject()["step"].toBool());
}

}  // namespace
}  // namespace zavik
