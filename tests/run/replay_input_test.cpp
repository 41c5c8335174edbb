// zavik-run --replay on recordings from outside: recordings made here by a recording host
// around a real run, then damaged. Whatever is wrong with one is bad usage (2) with a line
// that says why; the image run is the one named on the command line, and the recording's
// digest must be that image's.
#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>

#include "session/input.h"
#include "session/record.h"
#include "support/testkit.h"

namespace fs = std::filesystem;

namespace zavik {
namespace {

using test::Guest;
using test::Slurp;
using test::TempDir;
using test::TempFile;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

Result Replay(const std::string& recording, const std::string& image = "") {
  QStringList args = {"--replay", QString::fromStdString(recording)};
  if (!image.empty()) args << QString::fromStdString(image);
  QProcess proc;
  proc.setProgram(ZAVIK_RUN);
  proc.setArguments(args);
  proc.start();
  proc.waitForFinished(120000);
  return {proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1, proc.readAllStandardOutput().toStdString(),
          proc.readAllStandardError().toStdString()};
}

// A recording of `ticks` ticks (each after a clock refresh) of the player started as
// `program` with `commandLine`, written to `path`.
std::string Record(const std::string& path, const std::string& program, const std::string& commandLine,
                   int ticks = 6, bool closeAtTheEnd = false) {
  HeadlessHost inner;
  inner.messages = nullptr;
  {
    RecordingHost recorder(inner, path);
    EXPECT_TRUE(recorder.Ok());
    Player p(recorder, program, commandLine);
    recorder.Attach(p);
    p.Start();
    for (int i = 0; i < ticks && !p.Ended(); ++i) {
      inner.virtualSeconds += 0.020;
      SendInput(p, InputEvent{InputKind::ClockRefresh});
      SendInput(p, InputEvent{InputKind::Tick});
    }
    if (closeAtTheEnd) SendInput(p, InputEvent{InputKind::CloseConsole});
  }
  return Slurp(path);
}

// A recording of the idle guest run by zavik-run's name, as the desktop records one.
std::string IdleRecording(const std::string& name) {
  const std::string path = TempDir(name) + "/idle.rec";
  Record(path, ZAVIK_RUN, Guest("idle"));
  return path;
}

std::string Rewritten(const std::string& path, const std::string& name, const std::regex& what,
                      const std::string& with) {
  return TempFile(name, std::regex_replace(Slurp(path), what, with));
}

TEST(ReplayInput, ARecordingMadeHereReplaysIdentically) {
  const Result r = Replay(IdleRecording("plain"), Guest("idle"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "replay: identical\n");
}

// A recording whose program is named so that the shell would take the image of its own
// name beside it: given an image on the command line, that image runs, and the recording
// is not of it.
TEST(ReplayInput, TheRecordedProgramNeverReplacesTheImageOnTheCommandLine) {
  const std::string dir = TempDir("program");
  fs::copy_file(Guest("idle"), dir + "/other.org");
  const std::string recording = dir + "/other.rec";
  Record(recording, dir + "/other", "");
  ASSERT_NE(Slurp(recording).find("program " + dir + "/other\n"), std::string::npos);

  const Result own = Replay(recording);
  EXPECT_EQ(own.status, 0) << "the recording replays on its own image: " << own.err;
  const Result other = Replay(recording, Guest("keys"));
  EXPECT_EQ(other.status, 2) << other.out << other.err;
  EXPECT_EQ(other.out, "");
  EXPECT_NE(other.err.find("zavik-run: the recording is of another image"), std::string::npos) << other.err;
  EXPECT_NE(other.err.find(Guest("keys")), std::string::npos) << other.err;
}

// Each way a recording can be damaged, with what the replay says.
struct Damage {
  const char* name;
  std::function<std::string(const std::string& good)> make;  // the damaged file's path
  std::string message;
};

std::string WithTime(const std::string& good, const std::string& name, const std::string& time) {
  return Rewritten(good, name, std::regex(" time [^\n]*"), " time " + time);
}

std::vector<Damage> Damages() {
  return {
      {"AnotherImageDigest",
       [](const std::string& good) {
         return Rewritten(good, "digest.rec", std::regex(" image [0-9a-f]{64}"), " image " + std::string(64, 'a'));
       },
       "zavik-run: the recording is of another image (" + std::string(64, 'a')},
      {"NoImageLine",
       [](const std::string& good) { return Rewritten(good, "noimage.rec", std::regex("[0-9]+ 0 image [^\n]*\n"), ""); },
       "zavik-run: the recording does not name its image\n"},
      {"AHugeTime", [](const std::string& good) { return WithTime(good, "huge.rec", "0x1p+1000"); },
       "time 0x1p+1000 out of range (0 to 86400 seconds)\n"},
      {"ANegativeTime", [](const std::string& good) { return WithTime(good, "negative.rec", "-0x1p+0"); },
       "time -0x1p+0 out of range"},
      {"ATimeThatIsNoNumber", [](const std::string& good) { return WithTime(good, "nan.rec", "nan"); },
       "time nan out of range"},
      {"ATimeWithJunk", [](const std::string& good) { return WithTime(good, "junk.rec", "0x1p+4z"); }, "a bad time\n"},
      {"ALineLongerThanTheBound",
       [](const std::string& good) {
         return TempFile("long.rec", Slurp(good) + "0 0 note " + std::string(MaxRecordingLine, 'x') + "\n");
       },
       "longer than 65536 bytes\n"},
      {"ASparseFileOfHundredsOfMegabytes",
       [](const std::string&) {
         const std::string path = TempFile("sparse.rec", "zavik-recording 1\n0 0 note ");
         fs::resize_file(path, std::uintmax_t{300} << 20);
         return path;
       },
       "recording line 2: longer than 65536 bytes\n"},
      {"OnlyTheHeader", [](const std::string&) { return TempFile("header.rec", "zavik-recording 1\n"); },
       "zavik-run: the recording holds no tick and no end: nothing to compare\n"},
      {"NoTickAndNoEnd",
       [](const std::string& good) { return Rewritten(good, "noticks.rec", std::regex("[0-9]+ 0 check [^\n]*\n"), ""); },
       "nothing to compare\n"},
  };
}

// The lines of `text` that start with `prefix`.
int Lines(const std::string& text, const std::string& prefix) {
  int n = text.rfind(prefix, 0) == 0 ? 1 : 0;
  for (size_t at = text.find("\n" + prefix); at != std::string::npos; at = text.find("\n" + prefix, at + 1)) ++n;
  return n;
}

void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class DamagedRecording : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedRecording, IsBadUsageWithItsReason) {
  const std::string good = IdleRecording("good");
  const std::string bad = GetParam().make(good);
  ASSERT_TRUE(fs::file_size(bad) != fs::file_size(good) || Slurp(bad) != Slurp(good)) << "nothing was damaged";
  const Result r = Replay(bad, Guest("idle"));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(r.out, "") << "the replay reported an outcome";
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(Lines(r.err, "zavik-run: "), 1) << "one line: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRecording, ::testing::ValuesIn(Damages()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik

namespace zavik {
namespace {

// A recording cut off at some point of a whole one: what is kept of it, and the last
// whole tick the replay must then name.
struct Cut {
  const char* name;
  std::function<std::string(const std::string& whole)> keep;
  long lastTick;
  bool inLine;
};

// `text` up to the end of its first line that starts with `prefix`, and `more` bytes of
// the line after it.
std::string UpTo(const std::string& text, const std::string& prefix, size_t more = 0) {
  const size_t at = text.find("\n" + prefix);
  if (at == std::string::npos) return text;
  const size_t end = text.find('\n', at + 1) + 1;
  return text.substr(0, std::min(text.size(), end + more));
}

std::vector<Cut> Cuts() {
  return {
      {"BeforeTheFirstTick", [](const std::string& t) { return UpTo(t, "0 0 image "); }, 0, false},
      {"InsideTheLineAfterTheImage", [](const std::string& t) { return UpTo(t, "0 0 image ", 4); }, 0, true},
      {"InsideACheckLine", [](const std::string& t) { return UpTo(t, "3 0 time ", 14); }, 3, true},
      {"InsideATimeLine",
       [](const std::string& t) {
         const std::string kept = UpTo(t, "3 0 check ");
         return kept + t.substr(kept.size(), t.find(" time ", kept.size()) + 10 - kept.size());
       },
       3, true},
      {"BetweenTicks", [](const std::string& t) { return UpTo(t, "4 0 check "); }, 4, false},
      {"AfterTheInputsOfATick", [](const std::string& t) { return UpTo(t, "4 0 time "); }, 4, false},
      {"InsideTheClosingLine", [](const std::string& t) { return t.substr(0, t.rfind(" closed\n")); }, 6, true},
      {"WithoutTheClosingLine",
       [](const std::string& t) { return t.substr(0, t.rfind('\n', t.size() - 2) + 1); }, 6, false},
  };
}

void PrintTo(const Cut& c, std::ostream* out) { *out << c.name; }

class CutRecording : public ::testing::TestWithParam<Cut> {};

TEST_P(CutRecording, ReplaysToItsLastWholeTickAndSaysItWasCut) {
  const std::string whole = Slurp(IdleRecording("whole"));
  ASSERT_NE(whole.find("6 0 check "), std::string::npos) << whole;
  ASSERT_EQ(whole.substr(whole.size() - 8), " closed\n") << "a recording closed in order ends with its closing line";
  const std::string kept = GetParam().keep(whole);
  ASSERT_LT(kept.size(), whole.size()) << "nothing was cut";
  ASSERT_EQ(kept.back() != '\n', GetParam().inLine) << kept;
  const Result r = Replay(TempFile(std::string("cut") + GetParam().name + ".rec", kept), Guest("idle"));
  const std::string tick = std::to_string(GetParam().lastTick);
  EXPECT_EQ(r.status, 7) << r.out << r.err;
  EXPECT_EQ(r.out, "replay: cut after tick " + tick + "\n");
  EXPECT_NE(r.err.find("zavik-run: the recording was cut off after tick " + tick +
                       (GetParam().inLine ? ", inside a line" : " (")),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Lines(r.err, "zavik-run: "), 1) << "one line: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(Points, CutRecording, ::testing::ValuesIn(Cuts()),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that leaves a cut recording before the cut diverges, as with a whole one: the cut
// never hides a difference.
TEST(CutRecording, ADifferenceBeforeTheCutIsADivergence) {
  const std::string whole = Slurp(IdleRecording("differs"));
  std::string kept = UpTo(whole, "4 0 check ");
  const size_t check = kept.find("\n2 0 check ") + 11;
  kept[check] = kept[check] == '1' ? '2' : '1';  // the instruction count of tick 2
  const Result r = Replay(TempFile("differs.rec", kept), Guest("idle"));
  EXPECT_EQ(r.status, 5) << r.out << r.err;
  EXPECT_EQ(r.out, "replay: diverged at tick 2\n");
}

// A recording of the version before closing lines (1) is whole when it holds the
// program's end: one made then replays as identical, one cut off before the end as cut.
TEST(CutRecording, AnEarlierVersionIsWholeWithTheProgramsEnd) {
  std::string old = Record(TempDir("earlier") + "/idle.rec", ZAVIK_RUN, Guest("idle"), 6, true);
  ASSERT_EQ(old.rfind("zavik-recording 2\n", 0), 0u) << old;
  old[std::string("zavik-recording ").size()] = '1';
  old = old.substr(0, old.rfind('\n', old.size() - 2) + 1);  // no closing line
  ASSERT_NE(old.find(" end "), std::string::npos) << old;
  const Result whole = Replay(TempFile("earlier.rec", old), Guest("idle"));
  EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
  EXPECT_EQ(whole.out, "replay: identical\n");
  const Result cut = Replay(TempFile("earlier-cut.rec", UpTo(old, "4 0 check ")), Guest("idle"));
  EXPECT_EQ(cut.status, 7) << cut.out << cut.err;
  EXPECT_EQ(cut.out, "replay: cut after tick 4\n");
}

}  // namespace
}  // namespace zavik
