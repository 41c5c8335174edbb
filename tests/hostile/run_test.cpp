// Hostile guests, files and event lines through zavik-run: each run ends within its time
// limit, with a clear message and the status that fits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <functional>

#include "hostile_files.h"
#include "process_kit.h"
#include "support/testkit.h"

namespace fs = std::filesystem;

namespace zavik::test {
namespace {

// Generous: the sanitizer build is many times slower than a release build.
constexpr int TimeLimitMs = 120000;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string EventsFile(const std::string& name, const std::string& text) { return TempFile(name, text); }

Finished RunZavik(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  return RunProgram(ZAVIK_RUN, args, env, TimeLimitMs);
}

struct Case {
  const char* name;
  std::function<QStringList()> args;  // zavik-run's arguments
  int status;
  std::vector<std::string> said;  // texts stderr holds
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Hostile : public ::testing::TestWithParam<Case> {};

TEST_P(Hostile, EndsCleanly) {
  const Case& c = GetParam();
  const Finished r = RunZavik(c.args());
  ASSERT_TRUE(r.finished) << "still running after the time limit";
  EXPECT_EQ(r.status, c.status) << r.err.toStdString();
  for (const std::string& text : c.said) EXPECT_NE(r.err.toStdString().find(text), std::string::npos) << text << "\n" << r.err.toStdString();
}

const char* const Unending = "box: コマンドリストを続けられません | ";

const Case Cases[] = {
    // Command lists that never end: the program ends at once with a box.
    {"InlineStringWithANegativeLength", [] { return QStringList{"--ticks", "100", Q(Guest("inline_negative"))}; }, 1,
     {Unending, "PutString: negative inline string length -8"}},
    {"BackwardsCursorAroundAFaultingCommand",
     [] { return QStringList{"--ticks", "100", "--on", "LOG", Q(Guest("faulting_loop"))}; }, 1, {Unending}},
    {"MoreCommandsThanOneDispatchRuns", [] { return QStringList{"--ticks", "400", Q(Guest("endless_list"))}; }, 1,
     {Unending, "more than 1048576 commands in one dispatch"}},
    // Images that are no regular file, or far too large.
    {"FolderAsImage", [] { return QStringList{Q(TempDir("folder"))}; }, 1, {"box: "}},
    {"FifoAsImage", [] { return QStringList{Q(MakeFifo(TempDir("fifo") + "/app.bin"))}; }, 1, {"box: "}},
    {"DevZeroAsImage", [] { return QStringList{"/dev/zero"}; }, 1, {"box: "}},
    // Events files that are no regular file: bad usage.
    {"FolderAsEvents", [] { return QStringList{"--events", Q(TempDir("events")), Q(Guest("tone"))}; }, 2,
     {"zavik-run: "}},
    {"FifoAsEvents",
     [] { return QStringList{"--events", Q(MakeFifo(TempDir("events") + "/e.txt")), Q(Guest("tone"))}; }, 2,
     {"zavik-run: "}},
    {"DevZeroAsEvents", [] { return QStringList{"--events", "/dev/zero", Q(Guest("tone"))}; }, 2, {"zavik-run: "}},
    // Event lines out of range.
    {"ClickBeyondTheIntegerRange",
     [] { return QStringList{"--events", Q(EventsFile("click.events", "1 click 2147483648 1\n")), Q(Guest("tone"))}; },
     2, {"events line 1"}},
    {"MoveBelowTheIntegerRange",
     [] { return QStringList{"--events", Q(EventsFile("move.events", "0 key enter\n1 move -2147483649 0\n")), Q(Guest("tone"))}; },
     2, {"events line 2"}},
    {"TickBeyondTheIntegerRange",
     [] { return QStringList{"--events", Q(EventsFile("tick.events", "4294967296 toggle emu\n")), Q(Guest("tone"))}; },
     2, {"events line 1"}},
    // Outputs that cannot be written: bad usage, found before the first tick.
    {"LogIntoAFolder", [] { return QStringList{"--log", Q(TempDir("log")), Q(Guest("tone"))}; }, 2, {"zavik-run: "}},
    {"MemoryIntoAFullDevice", [] { return QStringList{"--memory", "/dev/full", Q(Guest("tone"))}; }, 2,
     {"zavik-run: "}},
    {"SparseImageOver1GiB",
     [] { return QStringList{Q(SparseImage(TempDir("sparse") + "/app.bin", off_t{1100} << 20))}; }, 1,
     {"box: ZAVIK実行ファイルではありません"}},
    // Drawing that once made single ticks last long, and arithmetic at the ends of the range.
    {"LongDrawingLists", [] { return QStringList{"--ticks", "3000", Q(Guest("slow_draws"))}; }, 0, {}},
    {"ImageDrawAtTheEndsOfTheRange", [] { return QStringList{"--ticks", "100", Q(Guest("draw_overflow"))}; }, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Inputs, Hostile, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) | (static_cast<uint8_t>(b[at + 2]) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}

TEST(HostileFiles, NamesTheCodePageCannotMapAndAFifoAreRefused) {
  // The image's folder holds data.bin and a FIFO; the guest attaches five names, each
  // with its outcome base: 0x10 data.bin, 0x20 "dat\x80a.bin", 0x30 "dat\x7Fa.bin",
  // 0x40 "data.bin" + a lone lead byte, 0x50 the FIFO.
  const std::string dir = TempDir("names");
  ASSERT_TRUE(QFile::copy(Q(Guest("names")), Q(dir + "/names.bin")));
  std::ofstream(dir + "/data.bin") << "data";
  MakeFifo(dir + "/pipe.dat");
  const Finished r = RunZavik({"--memory", Q(dir + "/memory.bin"), Q(dir + "/names.bin")});
  ASSERT_TRUE(r.finished) << "still running after the time limit";
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  const std::string memory = Slurp(dir + "/memory.bin");
  ASSERT_GE(memory.size(), 20u);
  const uint32_t expected[] = {0x10, 0x2F, 0x3F, 0x4F, 0x5F};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Le32(memory, 4 * i), expected[i]) << "attach " << i;
}

// The tone file's name for a run with TEMP at `temp`, less its last part (the process's
// own): a first run with the temporary files kept finds it (the rest is the same every
// time).
std::string ToneNamePrefix(const QProcessEnvironment& env, const std::string& temp) {
  const Finished r = RunProgram(ZAVIK_RUN, {"--ticks", "5", "--keep-temp", Q(Guest("tone"))}, env, TimeLimitMs);
  EXPECT_TRUE(r.finished);
  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(temp)) made.push_back(e.path());
  EXPECT_EQ(made.size(), 1u);
  if (made.size() != 1 || made[0].extension() != ".wav") return "";
  const std::string name = made[0].string();
  fs::remove(made[0]);
  return name.substr(0, name.rfind('_') + 1);
}

// Runs zavik-run through a shell that first runs `prepare` with $T set to the name the
// run's tone file gets (the shell's process id is the player's after exec).
Finished RunWithToneNameTaken(const QProcessEnvironment& env, const std::string& prefix, const std::string& prepare,
                              const QStringList& args) {
  const QString script = Q("T=\"$0$$.wav\"; " + prepare + " && exec \"$@\"");
  QStringList shellArgs{"-c", script, Q(prefix), ZAVIK_RUN};
  shellArgs << args;
  return RunProgram("/bin/sh", shellArgs, env, TimeLimitMs);
}

TEST(HostileFiles, ToneFileThatCannotBeCreatedFreshIsNotPlayed) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const std::string temp = TempDir("temp");
  env.insert("TEMP", Q(temp));
  const std::string prefix = ToneNamePrefix(env, temp);
  ASSERT_FALSE(prefix.empty());
  // Something the player cannot remove takes the name.
  const std::string log = TempDir("log") + "/log.txt";
  const Finished r = RunWithToneNameTaken(env, prefix, "mkdir \"$T\" && echo x > \"$T/inside\"",
                                          {"--ticks", "5", "--log", Q(log), Q(Guest("tone"))});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.status, 3) << r.err.toStdString();
  EXPECT_NE(Slurp(log).find("the tone is not played"), std::string::npos) << Slurp(log);
  int left = 0;
  for (const auto& e : fs::directory_iterator(temp)) left += fs::exists(e.path() / "inside") ? 1 : 0;
  EXPECT_EQ(left, 1);
}

TEST(HostileFiles, ToneFileIsNeverWrittenThroughALink) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const std::string temp = TempDir("temp-link");
  env.insert("TEMP", Q(temp));
  const std::string prefix = ToneNamePrefix(env, temp);
  ASSERT_FALSE(prefix.empty());
  const std::string target = TempDir("link-target") + "/precious.txt";
  std::ofstream(target) << "precious";
  const Finished r = RunWithToneNameTaken(env, prefix, "ln -s \"" + target + "\" \"$T\"",
                                          {"--ticks", "5", "--keep-temp", Q(Guest("tone"))});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.status, 3) << r.err.toStdString();
  EXPECT_EQ(Slurp(target), "precious");
  // The link gave way to a tone file of the player's own.
  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(temp)) made.push_back(e.path());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_FALSE(fs::is_symlink(made[0]));
  EXPECT_EQ(Slurp(made[0].string()).rfind("RIFF", 0), 0u);
}

TEST(HostileFiles, TwoPlayersAtOnceHaveToneFilesOfTheirOwn) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const std::string temp = TempDir("temp-two");
  env.insert("TEMP", Q(temp));
  // The same image, clock and random numbers: only the process sets the names apart.
  const QStringList args{"--realtime", "--ticks", "50", "--keep-temp", Q(Guest("tone"))};
  Background first(ZAVIK_RUN, args, env);
  Background second(ZAVIK_RUN, args, env);
  ASSERT_TRUE(first.WaitForEnd(TimeLimitMs));
  ASSERT_TRUE(second.WaitForEnd(TimeLimitMs));
  EXPECT_EQ(first.process().exitCode(), 3);
  EXPECT_EQ(second.process().exitCode(), 3);
  std::vector<std::string> made;
  for (const auto& e : fs::directory_iterator(temp)) made.push_back(e.path().filename().string());
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);
  // Each keeps the program's name and the tag before the part of its own.
  EXPECT_EQ(made[0].substr(0, made[0].rfind('_')), made[1].substr(0, made[1].rfind('_')));
  EXPECT_EQ(made[0].rfind("zavik-run_", 0), 0u) << made[0];
}

}  // namespace
}  // namespace zavik::test
