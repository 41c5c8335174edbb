// The desktop player with hostile input under Xvfb: termination signals shut it down in
// order (a recorded session so ended replays identically), and hostile image files end it
// with the same message and status as zavik-run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include "hostile_files.h"
#include "process_kit.h"
#include "support/sound_server.h"
#include "support/testkit.h"

namespace fs = std::filesystem;

namespace zavik::test {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool HasFileEndingIn(const std::string& dir, const std::string& extension) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == extension) return true;
  return false;
}

bool IsEmpty(const std::string& dir) { return fs::is_empty(dir); }

class DesktopOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed";
    x_ = std::make_unique<Xvfb>();
    if (!x_->Running()) GTEST_SKIP() << "Xvfb does not start";
    ASSERT_TRUE(SoundServer::Shared().Running()) << SoundServer::Shared().Error();
  }
  // The display, TEMP, and the tests' own sound server: the player's sound client then
  // keeps its files in the server's folder and never leaves a pulse-* folder in TEMP.
  QProcessEnvironment Environment(const std::string& temp) const {
    QProcessEnvironment env = x_->Environment();
    env.insert("TEMP", Q(temp));
    for (const auto& [name, value] : SoundServer::Shared().Environment()) env.insert(Q(name), Q(value));
    return env;
  }
  // Answers every box of a running desktop player with Return until it ends.
  bool AnswerBoxesUntilTheEnd(Background& zavik, int ms) {
    return WaitFor([&] {
      if (zavik.process().state() == QProcess::NotRunning) return true;
      for (const QString& id : x_->FindWindows(QStringLiteral("^zavik$"))) {
        RunProgram("xdotool", {"windowfocus", "--sync", id}, x_->Environment(), 5000);
        x_->Key(QStringLiteral("Return"));
      }
      return zavik.WaitForEnd(200);
    }, ms);
  }
  std::unique_ptr<Xvfb> x_;
};

TEST_F(DesktopOnXvfb, TerminationSignalsShutDownInOrder) {
  struct Case {
    const char* name;
    int signal;
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
    SCOPED_TRACE(c.name);
    const std::string temp = TempDir(std::string("temp-") + c.name);
    Background zavik(ZAVIK_DESKTOP, {Q(Guest("tone"))}, Environment(temp));
    // The guest plays a tone, so its tone file is in the temporary folder.
    ASSERT_TRUE(WaitFor([&] { return HasFileEndingIn(temp, ".wav"); }, 30000));
    ASSERT_EQ(::kill(static_cast<pid_t>(zavik.process().processId()), c.signal), 0);
    ASSERT_TRUE(zavik.WaitForEnd(30000));
    EXPECT_EQ(zavik.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zavik.process().exitCode(), 0) << zavik.process().readAllStandardError().toStdString();
    EXPECT_TRUE(IsEmpty(temp));
  }
}

// A recorded session ended by each signal while the player waits in a box inside a tick:
// the close is recorded at that yield, the box is closed as if answered, and the replay
// takes the same path to the same end.
TEST_F(DesktopOnXvfb, ASignalDuringABoxEndsARecordingThatReplaysIdentically) {
  struct Case {
    const char* name;
    int signal;
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
    SCOPED_TRACE(c.name);
    const std::string temp = TempDir(std::string("boxed-") + c.name);
    const std::string recording = TempDir(std::string("boxed-recording-") + c.name) + "/session.rec";
    Background zavik(ZAVIK_DESKTOP, {"--record", Q(recording), Q(Guest("refused_with_box"))}, Environment(temp));
    ASSERT_TRUE(WaitFor([&] { return !x_->FindWindows(QStringLiteral("^zavik$")).isEmpty(); }, 30000))
        << "the box did not show";
    ASSERT_EQ(::kill(static_cast<pid_t>(zavik.process().processId()), c.signal), 0);
    ASSERT_TRUE(zavik.WaitForEnd(30000));
    EXPECT_EQ(zavik.process().exitStatus(), QProcess::NormalExit);
    const std::string text = Slurp(recording);
    EXPECT_NE(text.find(" 1 close\n"), std::string::npos) << "no close at the box's yield:\n" << text;
    EXPECT_NE(text.find(" 0 closed\n"), std::string::npos) << text;
    const Finished replay =
        RunProgram(ZAVIK_RUN, {"--replay", Q(recording), Q(Guest("refused_with_box"))}, x_->Environment());
    EXPECT_EQ(replay.status, 0) << replay.err.toStdString();
    EXPECT_EQ(replay.out.toStdString(), "replay: identical\n");
  }
}

// The reason after the program's own prefix on stderr: "zavik: " for the desktop,
// "zavik-run: ended at once: " for zavik-run.
std::string Reason(const QString& err, const QString& prefix) {
  for (const QString& line : err.split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).toStdString();
  return "";
}

TEST_F(DesktopOnXvfb, HostileImagesEndAsInZavikRun) {
  struct Case {
    const char* name;
    std::string image;
  };
  const Case cases[] = {
      {"FolderAsImage", TempDir("folder")},
      {"FifoAsImage", MakeFifo(TempDir("fifo") + "/app.bin")},
      {"DevZeroAsImage", "/dev/zero"},
      {"SparseImageOver1GiB", SparseImage(TempDir("sparse") + "/app.bin", off_t{1100} << 20)},
      {"NegativeInlineLength", Guest("inline_negative")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string temp = TempDir(std::string("temp-") + c.name);
    const Finished headless = RunProgram(ZAVIK_RUN, {Q(c.image)}, QProcessEnvironment::systemEnvironment(), 120000);
    ASSERT_TRUE(headless.finished);
    Background zavik(ZAVIK_DESKTOP, {Q(c.image)}, Environment(temp));
    ASSERT_TRUE(AnswerBoxesUntilTheEnd(zavik, 60000));
    const QString err = QString::fromUtf8(zavik.process().readAllStandardError());
    EXPECT_EQ(zavik.process().exitCode(), headless.status) << err.toStdString();
    const std::string reason = Reason(headless.err, "zavik-run: ended at once: ");
    EXPECT_FALSE(reason.empty()) << headless.err.toStdString();
    EXPECT_EQ(Reason(err, "zavik: "), reason) << err.toStdString();
  }
}

}  // namespace
}  // namespace zavik::test
