// A real desktop session recorded and replayed: zavik --record on an X display of its own
// (Xvfb with openbox), driven by xdotool with keys, a drag of the window by its title bar,
// a click on a console toggle and a console reset, then closed; zavik-run --replay must
// find the same run, and a recording with one key moved by a tick must be told apart at
// that tick.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <fstream>
#include <sstream>

#include "support/testkit.h"

namespace zavik {
namespace {

const QString Demo = QString::fromStdString(std::string(ZAVIK_BUILD_DIR) + "/examples/demo.bin");

// Xvfb on a display it picks, with openbox managing its windows; both stopped at the end.
class XSession {
 public:
  XSession() {
    xvfb_.setProgram(QStringLiteral("Xvfb"));
    xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    xvfb_.start();
    if (!xvfb_.waitForReadyRead(10000)) return;
    display_ = QStringLiteral(":") + QString::fromLatin1(xvfb_.readLine()).trimmed();
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("DISPLAY"), display_);
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    openbox_.setProcessEnvironment(env_);
    openbox_.start(QStringLiteral("openbox"), {});
    openbox_.waitForStarted(5000);
    QThread::msleep(500);
  }
  ~XSession() {
    for (QProcess* p : {&openbox_, &xvfb_}) {
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(1000);
    }
  }
  bool Running() const { return !display_.isEmpty() && openbox_.state() == QProcess::Running; }
  const QProcessEnvironment& Env() const { return env_; }

  QString Tool(const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  // The first mapped window whose name matches, waiting for it.
  QString Window(const QString& pattern, int ms = 10000) const {
    for (int waited = 0; waited < ms; waited += 100) {
      const QString ids = Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
      if (!ids.isEmpty()) return ids.split(QLatin1Char('\n')).first();
      QThread::msleep(100);
    }
    return {};
  }

 private:
  QProcess xvfb_;
  QProcess openbox_;
  QString display_;
  QProcessEnvironment env_;
};

struct Replay {
  int status = -1;
  std::string out;
};

Replay ReplayOf(const std::string& recording) {
  QProcess p;
  p.start(ZAVIK_RUN, {QStringLiteral("--replay"), QString::fromStdString(recording)});
  p.waitForFinished(60000);
  return {p.exitCode(), p.readAllStandardOutput().toStdString()};
}

using test::Slurp;

// The recording with the first key-down and its key-up moved one tick later; the tick
// the replay must then name.
std::string MoveFirstKey(const std::string& text, long& movedTo) {
  std::istringstream in(text);
  std::ostringstream out;
  std::string line, key;
  long tick = -1;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    long t = 0;
    int yield = 0;
    std::string verb;
    if (tick < 0 && (words >> t >> yield >> verb) && yield == 0 && verb == "key-down") tick = t;
    if (tick >= 0 && t == tick && yield == 0 && (verb == "key-down" || verb == "key-up" || verb == "key-press") &&
        line.rfind(std::to_string(tick) + " 0 ", 0) == 0) {
      line = std::to_string(tick + 1) + line.substr(std::to_string(tick).size());
    }
    out << line << "\n";
  }
  movedTo = tick + 1;
  return out.str();
}

TEST(RecordedSession, ReplaysIdenticallyInZavikRunAndAMovedKeyIsFoundAtItsTick) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
  XSession x;
  if (!x.Running()) GTEST_SKIP() << "Xvfb with openbox does not start";
  const std::string dir = test::TempDir("session");
  const std::string recording = dir + "/session.rec";

  QProcess zavik;
  QProcessEnvironment env = x.Env();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir + "/config"));
  zavik.setProcessEnvironment(env);
  zavik.start(ZAVIK_DESKTOP, {QStringLiteral("--record"), QString::fromStdString(recording), Demo});
  const QString window = x.Window(QStringLiteral("ZAVIK Snake"));
  ASSERT_FALSE(window.isEmpty()) << "the demo's window did not show";
  x.Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  QThread::msleep(300);
  // Keys: start, and turn.
  x.Tool({QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("Up")});
  QThread::msleep(400);
  x.Tool({QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("Right")});
  QThread::msleep(300);
  // A drag of the window by its title bar, and a middle click there that shows the console.
  x.Tool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("60"), QStringLiteral("10"),
          QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("--window"),
          window, QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("mouseup"), QStringLiteral("1")});
  QThread::msleep(300);
  x.Tool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("60"), QStringLiteral("10"),
          QStringLiteral("click"), QStringLiteral("2")});
  const QString console = x.Window(QStringLiteral("^Quenlo"), 5000);
  ASSERT_FALSE(console.isEmpty()) << "the console did not show";
  x.Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), console});
  // The toggles are a row of eleven buttons under the menu bar: "API" (the fourth), then
  // "reset" (the second).
  const QString geometry = x.Tool({QStringLiteral("getwindowgeometry"), console});
  const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
  ASSERT_TRUE(size.hasMatch()) << geometry.toStdString();
  const int buttonWidth = size.captured(1).toInt() / 11;
  for (const int index : {3, 1}) {
    x.Tool({QStringLiteral("mousemove"), QStringLiteral("--window"), console,
            QString::number(index * buttonWidth + buttonWidth / 2), QStringLiteral("45"), QStringLiteral("click"),
            QStringLiteral("1")});
    QThread::msleep(500);
  }
  // Closed from the console's File menu (Ctrl+Q): the orderly shutdown.
  x.Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), console});
  x.Tool({QStringLiteral("key"), QStringLiteral("--window"), console, QStringLiteral("ctrl+q")});
  ASSERT_TRUE(zavik.waitForFinished(15000)) << "the console did not close";
  EXPECT_EQ(zavik.exitCode(), 0);

  const std::string text = Slurp(recording);
  for (const char* verb : {" key-down ", " mouse-down ", " mouse-move ", " mouse-up ", " toggle 3 1", " toggle 1 1",
                           " end 0", " digest data "})
    EXPECT_NE(text.find(verb), std::string::npos) << "the recording has no" << verb;

  const Replay same = ReplayOf(recording);
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_EQ(same.out, "replay: identical\n");

  long movedTo = 0;
  const std::string moved = dir + "/moved.rec";
  std::ofstream(moved, std::ios::binary) << MoveFirstKey(text, movedTo);
  const Replay diverged = ReplayOf(moved);
  EXPECT_EQ(diverged.status, 5);
  EXPECT_EQ(diverged.out, "replay: diverged at tick " + std::to_string(movedTo) + "\n");
}

}  // namespace
}  // namespace zavik

namespace zavik {
namespace {

TEST(RecordedSession, AKilledPlayerLeavesARecordingThatReplaysToItsLastWholeTick) {
  const std::string dir = test::TempDir("killed");
  const std::string recording = dir + "/killed.rec";
  QProcess zavik;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir + "/config"));
  zavik.setProcessEnvironment(env);
  zavik.start(ZAVIK_DESKTOP, {QStringLiteral("--record"), QString::fromStdString(recording), Demo});
  ASSERT_TRUE(zavik.waitForStarted(10000));
  // More than a second of ticks, so that the recording has been flushed at least once.
  QThread::msleep(2500);
  zavik.kill();
  zavik.waitForFinished(5000);
  const std::string text = Slurp(recording);
  ASSERT_NE(text.find(" check "), std::string::npos) << "nothing was flushed";
  EXPECT_EQ(text.find(" end "), std::string::npos);
  EXPECT_EQ(text.find(" closed\n"), std::string::npos) << "a killed recorder closed its recording";
  // Identical up to the cut, and said so: never a plain "identical".
  long last = 0;
  for (size_t at = text.find(" 0 check "); at != std::string::npos; at = text.find(" 0 check ", at + 1))
    last = std::stol(text.substr(text.rfind('\n', at) + 1));
  const Replay replay = ReplayOf(recording);
  EXPECT_EQ(replay.status, 7);
  EXPECT_EQ(replay.out, "replay: cut after tick " + std::to_string(last) + "\n");
}

// Each termination signal ends a recorded desktop session in order: the close is in the
// recording at its point, the end and its digests are written, the recording is closed,
// and its replay is the recorded run to the end.
struct EndingSignal {
  const char* name;
  int signo;
};

void PrintTo(const EndingSignal& s, std::ostream* out) { *out << s.name; }

class RecordedSessionEndedBy : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(RecordedSessionEndedBy, ReplaysIdenticallyToTheEnd) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
  XSession x;
  if (!x.Running()) GTEST_SKIP() << "Xvfb with openbox does not start";
  const std::string dir = test::TempDir(std::string("signal") + GetParam().name);
  const std::string recording = dir + "/session.rec";
  QProcess zavik;
  QProcessEnvironment env = x.Env();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir + "/config"));
  zavik.setProcessEnvironment(env);
  zavik.start(ZAVIK_DESKTOP, {QStringLiteral("--record"), QString::fromStdString(recording), Demo});
  const QString window = x.Window(QStringLiteral("ZAVIK Snake"));
  ASSERT_FALSE(window.isEmpty()) << "the demo's window did not show";
  x.Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  x.Tool({QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("Up")});
  QThread::msleep(1500);
  ASSERT_EQ(::kill(static_cast<pid_t>(zavik.processId()), GetParam().signo), 0);
  ASSERT_TRUE(zavik.waitForFinished(15000)) << "the signal did not end the desktop";
  EXPECT_EQ(zavik.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(zavik.exitCode(), 0);

  const std::string text = Slurp(recording);
  for (const char* line : {" 0 close\n", " 0 end 0\n", " 0 digest data ", " 0 closed\n"})
    EXPECT_NE(text.find(line), std::string::npos) << "the recording has no" << line;
  const Replay replay = ReplayOf(recording);
  EXPECT_EQ(replay.status, 0) << replay.out;
  EXPECT_EQ(replay.out, "replay: identical\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordedSessionEndedBy,
                         ::testing::Values(EndingSignal{"SIGINT", SIGINT}, EndingSignal{"SIGTERM", SIGTERM},
                                           EndingSignal{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavik
