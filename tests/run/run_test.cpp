// zavik-run as a program: its options, exit statuses and output files.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/testkit.h"

namespace zavik {
namespace {

using test::Guest;
using test::TempDir;
using test::TempFile;

// The status is the program's exit code, or -1 when it did not exit normally, so a crash cannot
// pass for one of the statuses 1, 2 and 3 that the tests here expect.
struct Result {
  int status = -1;
  std::string err;
};

// Runs the program to its end, waiting at most 120 seconds, and collects stderr only after that.
// QProcess keeps stdout and stderr apart by default, so err holds nothing that the program wrote
// to stdout.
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

using test::Slurp;

// Text that does not parse gives a null document and so an empty object, in which a lookup yields
// "", 0, false or an empty array. A check for such a default proves little by itself; pair it with
// a value that must be there, such as "end".
QJsonObject State(const std::string& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(path))).object();
}

// QProcess takes its arguments as QString, while the test helpers return std::string.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Where a case names an image it is the idle guest, which other tests run without trouble, so the
// fault lies in the option or in the second image. "0 key" lacks the key to send, and "3 jump 1 2"
// has a verb that is not accepted. Usage text is required in each case as well as the status.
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

// No tick limit is passed, so the run has to end by itself. The state file is written even though
// no image was loaded, and its "end" tells this ending from one by the tick limit ("ticks" in the
// next test).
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
  // The selectors are decimal in the JSON: cs 7 and gs 39 are the CS:0007 and GS:0027 of a
  // register dump. "emu" is on without being asked for, whereas "API" is on because of --on. The
  // log file is expected to be empty even with "API" on.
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
  // The event at tick 5 comes after the pause and before the limit of 10, so the machine resumes
  // once and stops again. Without it only the older dump would be logged. The second stop does not
  // end the program either: the ticks run on to the limit, hence status 3.
  const Result r = RunZavik({"--ticks", "10", "--events", Q(events), "--state", Q(dir + "/s.json"), "--log",
                        Q(dir + "/l.txt"), Q(Guest("cs_write"))});
  EXPECT_EQ(r.status, 3) << r.err;
  // Read from the bottom up: the refused write at EIP 0x1E has its next instruction at 0x23, and
  // that is the EIP of the undefined one above it. LIST is EIP less 0x48 in 32 bits in both dumps:
  // 0x1E - 0x48 = 0xFFFFFFD6 and 0x23 - 0x48 = 0xFFFFFFDB.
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
  // The dumps show counts of 3 and 4, while the final count is 5, one more than in the last dump.
  // The caption repeats that count, with the address after the undefined opcode in hexadecimal.
  const QJsonObject s = State(dir + "/s.json");
  EXPECT_EQ(s["caption"].toString().toStdString(), "Quenlo [ips:5] (00000024)");
  EXPECT_EQ(s["instr_count"].toInt(), 5);
  EXPECT_FALSE(s["toggles"].toObject()["emu"].toBool());
  EXPECT_TRUE(s["toggles"].toObject()["step"].toBool());
}

// A key sends its down, the press of the character it types (if any), and its up; the
// guest records them as 0x10000 + vk, 0x20000 + character and 0x30000 + vk.
TEST(ZavikRun, KeysSendDownPressAndUp) {
  struct Case {
    const char* events;
    std::vector<uint32_t> signals;
  };
  // A single character stands for the key that types it: "a" and "Q" give the key codes 0x41 and
  // 0x51, and "!" gives 0x31 with the character 0x21. A bare code types its unshifted character,
  // so 0x41 gives 0x61. Left and 0x70 type nothing and have no press, while "type" sends presses
  // alone.
  const Case cases[] = {
      {"3 key 0x41\n", {0x10041, 0x20061, 0x30041}},
      {"3 key a\n", {0x10041, 0x20061, 0x30041}},
      {"3 key Q\n", {0x10051, 0x20051, 0x30051}},
      {"3 key 0x31\n3 key !\n", {0x10031, 0x20031, 0x30031, 0x10031, 0x20021, 0x30031}},
      {"3 key 0xBA\n", {0x100BA, 0x2003B, 0x300BA}},
      // Enter is translated to 0xA0 in each of its three events.
      {"3 key enter\n", {0x100A0, 0x200A0, 0x300A0}},
      {"3 key 0x0D\n", {0x100A0, 0x200A0, 0x300A0}},
      {"3 key left\n", {0x10025, 0x30025}},
      {"3 key 0x70\n", {0x10070, 0x30070}},
      {"3 type ab\n", {0x20061, 0x20062}},
  };
  for (const Case& c : cases) {
    const std::string dir = TempDir("keys");
    const Result r = RunZavik({"--ticks", "6", "--events", Q(TempFile("keys.events", c.events)), "--memory",
                               Q(dir + "/m.bin"), Q(Guest("keys"))});
    EXPECT_EQ(r.status, 3) << c.events << r.err;
    const std::string memory = Slurp(dir + "/m.bin");
    std::vector<uint32_t> signals;
    // The guest stores its signals as little-endian doublewords from offset 0, so the bytes 41 00
    // 01 00 read back as 0x10041. Each signal is above 0x10000, which lets the first zero
    // doubleword mark the end; at most 64 are read.
    for (size_t at = 0; at + 4 <= memory.size() && at < 256; at += 4) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(memory[at + i]);
      if (v == 0) break;
      signals.push_back(v);
    }
    EXPECT_EQ(signals, c.signals) << c.events;
  }
}

// Something other than a regular file where a file is expected: a folder, a FIFO that
// no one writes to, a device that never ends. None is read, none blocks.
struct HostilePath {
  const char* name;
  std::string path;
  const char* why;
};

// EXPECT is used for mkfifo because an ASSERT returns without a value and cannot stand in a
// function that returns one. A program that blocked on the FIFO would hold its test for the full
// wait of RunZavik.
std::vector<HostilePath> HostilePaths() {
  const std::string fifo = TempDir("fifo") + "/fifo";
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  return {{"folder", TempDir("folder"), "Is a directory"},
          {"FIFO", fifo, "not a regular file"},
          {"device", "/dev/zero", "not a regular file"}};
}

// A path that fails as the image is reported in a box and ends the run with 1; the same paths
// given as input files are bad usage, with 2.
TEST(ZavikRun, AnImageThatIsNoRegularFileEndsAtOnceWithItsReason) {
  for (const HostilePath& c : HostilePaths()) {
    const Result r = RunZavik({"--ticks", "5", Q(c.path)});
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("box: ファイルを開けません | " + c.path + ": " + c.why + "\n"), std::string::npos)
        << c.name << ": " << r.err;
  }
}

// A sparse file larger than any image is refused by its size, before anything is read.
TEST(ZavikRun, AnImageLargerThanAnyImageIsRefused) {
  const std::string path = TempFile("huge.bin", "");
  {
    std::ofstream f(path, std::ios::binary);
    // The length is passed for the string that begins with a zero byte, since a plain literal
    // would end there and add nothing. Together these pieces make 24 bytes.
    f << std::string(8, '\x90') << "KEME" << std::string(4, '\0') << std::string("\x00\x01\x00\x00", 4)
      << std::string(4, '\0');
  }
  // The stream is closed by now, so its bytes are in the file before it grows. The new size is
  // 1073741825 bytes, one more than 1 GiB, and the added part reads as zeros without being
  // written.
  std::filesystem::resize_file(path, (int64_t{1} << 30) + 1);
  const Result r = RunZavik({"--ticks", "5", Q(path)});
  EXPECT_EQ(r.status, 1) << r.err;
  // The box text is the same as for a file that is no image at all, so only the second check shows
  // that the size was the reason.
  EXPECT_NE(r.err.find("box: ZAVIK実行ファイルではありません\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("image larger than 1 GiB"), std::string::npos) << r.err;
}

TEST(ZavikRun, AnInputFileThatIsNoRegularFileIsBadUsage) {
  for (const HostilePath& c : HostilePaths()) {
    Result r = RunZavik({"--events", Q(c.path), Q(Guest("idle"))});
    EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("zavik-run: cannot read the events file " + c.path + ": " + c.why + "\n"),
              std::string::npos)
        << c.name << ": " << r.err;
    // The replay needs no image argument here, as the recording itself cannot be read.
    r = RunZavik({"--replay", Q(c.path)});
    EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("zavik-run: cannot read " + c.path + ": " + c.why + "\n"), std::string::npos)
        << c.name << ": " << r.err;
  }
}

TEST(ZavikRun, AnEventsErrorNamesItsLineAndRunsNothing) {
  const std::string events = TempFile("range.events", "# the first tick\n0 toggle API\n4294967296 toggle emu\n");
  const Result r = RunZavik({"--events", Q(events), Q(TempFile("text.bin", "no image\n"))});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err.rfind("zavik-run: events line 3: tick 4294967296 out of range (0 to 2147483647)\n", 0), 0u)
      << r.err;
  EXPECT_EQ(r.err.find("box:"), std::string::npos) << "the image was loaded: " << r.err;
}

// Outputs that cannot be written are bad usage, found before the image is even loaded (a
// text file as the image would show a box).
TEST(ZavikRun, AnOutputThatCannotBeWrittenIsBadUsageBeforeTheRun) {
  const std::string dir = TempDir("outputs");
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string file = TempFile("plain.txt", "x");
  struct Case {
    const char* option;
    std::string path;
    std::string why;
  };
  // /dev/full opens without error and fails only when written to, so opening alone does not find
  // it. Opening a FIFO for writing normally blocks until a reader comes; here that has to be
  // reported instead. The path below plain.txt fails because its parent is a file.
  const Case cases[] = {
      {"--log", dir, "Is a directory"},
      {"--state", dir + "/missing/s.json", "No such file or directory"},
      {"--memory", "/dev/full", "No space left on device"},
      {"--log", fifo, "nothing reads from it"},
      {"--screenshots", file + "/shots", "Not a directory"},
      {"--save-state", dir, "Is a directory"},
      {"--save-state", dir + "/missing/s.zst", "no folder " + dir + "/missing"},
  };
  const std::string image = TempFile("text.bin", "no image\n");
  for (const Case& c : cases) {
    const Result r = RunZavik({c.option, Q(c.path), Q(image)});
    EXPECT_EQ(r.status, 2) << c.option << " " << c.path << ": " << r.err;
    EXPECT_NE(r.err.find("zavik-run: cannot write " + c.path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("box:"), std::string::npos) << "the run started: " << r.err;
  }
}

// Outputs written through a pipe or over an older, longer file.
TEST(ZavikRun, OutputsReplaceOlderFilesAndGoThroughPipes) {
  const std::string dir = TempDir("replace");
  {
    // The old file is four times the size of the guest's 0x100 bytes of data memory, so any tail
    // left over would fail the exact comparison at the end.
    std::ofstream f(dir + "/m.bin", std::ios::binary);
    f << std::string(0x400, 'x');
  }
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  // /dev/stdout is the pipe that QProcess reads, so the state must arrive there as pure JSON: any
  // other text on stdout would make the parse fail and "ticks" come out as 0.
  proc.setArguments({"--ticks", "2", "--memory", Q(dir + "/m.bin"), "--state", "/dev/stdout", Q(Guest("idle"))});
  proc.start();
  ASSERT_TRUE(proc.waitForFinished(120000));
  EXPECT_EQ(proc.exitCode(), 3) << proc.readAllStandardError().toStdString();
  const QJsonObject s = QJsonDocument::fromJson(proc.readAllStandardOutput()).object();
  EXPECT_EQ(s["ticks"].toInt(), 2);
  EXPECT_EQ(s["ebx"].toInt(), 0x1234);
  EXPECT_EQ(Slurp(dir + "/m.bin"), std::string(0x100, '\0'));
}

}  // namespace
}  // namespace zavik
