// The zavik program itself: offscreen, and on an X display of its own (Xvfb) with xdotool
// and screenshots.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "process_kit.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// The offscreen platform replaces any inherited one, so these runs need no display.
QProcessEnvironment Offscreen() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

QString GuestPath(const std::string& name) { return QString::fromStdString(Guest(name)); }

TEST(Program, RunsAGuestToItsOrderlyEnd) {
  const Finished r = RunProgram(ZAVIK_DESKTOP, {GuestPath("count_then_exit")}, Offscreen());
  // Checked first because a run that was killed or never started has status -1, which would hide
  // the real cause.
  ASSERT_TRUE(r.finished) << r.err.toStdString();
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

// An image that stops at an unsupported instruction still ends the program in order: status 1,
// with the reason on stderr, unlike the 0 of a guest that exits by itself.
TEST(Program, EndingAtOnceExitsWithOneAndTheReason) {
  const Finished r = RunProgram(ZAVIK_DESKTOP, {GuestPath("unsupported")}, Offscreen());
  ASSERT_TRUE(r.finished) << r.err.toStdString();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.indexOf(QStringLiteral("zavik: unsupported instruction")), -1) << r.err.toStdString();
}

TEST(Program, CommandLine) {
  // One image argument is used as given, spaces included; options end at "--".
  const QString dir = QString::fromStdString(TempDir("spaced"));
  // Arguments go to the program as a list with no shell between, so the spaces need no quoting.
  const QString spaced = dir + QStringLiteral("/count then exit.bin");
  ASSERT_TRUE(QFile::copy(GuestPath("count_then_exit"), spaced));
  // The table names this file as plain "-dashed.bin", without its folder, because a full path
  // would begin with a slash and never look like an option.
  const QString dashed = dir + QStringLiteral("/-dashed.bin");
  ASSERT_TRUE(QFile::copy(GuestPath("count_then_exit"), dashed));
  const QString image = GuestPath("count_then_exit");
  // Status 0 stands for a run or an informational option that succeeded, and 2 for a command line
  // that was refused.
  const struct {
    const char* name;
    QStringList args;
    int status;
    const char* out;  // expected on stdout ("" for nothing in particular)
    const char* err;  // expected on stderr
  } cases[] = {
      {"help", {"--help"}, 0, "Usage: zavik [options] [--] [IMAGE]", ""},
      {"version", {"--version"}, 0, "zavik " ZAVIK_VERSION "\n", ""},
      {"a name with spaces", {spaced}, 0, "", ""},
      {"options end at --", {"--", image}, 0, "", ""},
      {"a dashed name after --", {"--", "-dashed.bin"}, 0, "", ""},
      {"two images", {image, image}, 2, "", "more than one image"},
      {"two images after --", {"--", image, spaced}, 2, "", "more than one image"},
      {"an unknown option", {"--frobnicate", image}, 2, "", "unknown option --frobnicate"},
      {"a switch with a value", {"--help=yes"}, 2, "", "takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Running in dir is what lets the relative name "-dashed.bin" be found.
    const Finished r = RunProgram(ZAVIK_DESKTOP, c.args, Offscreen(), 20000, dir);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.status, c.status) << r.err.toStdString();
    // Every string contains the empty one, so a case with "" here passes whatever was printed.
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.out))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
  }
}

TEST(Program, RunnerTellsItsVersion) {
  const Finished r = RunProgram(ZAVIK_RUN, {"--version"}, Offscreen());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.status, 0);
  // Compared whole, not by contains, so any extra output fails the test.
  EXPECT_EQ(r.out, QStringLiteral("zavik-run " ZAVIK_VERSION "\n"));
}

// Each test gets a server of its own. A Background declared in a test body is destroyed before the
// fixture, so the program is killed while its display still exists.
class OnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies can use x_ without checking
    // it. The window manager isn't in this list, since the display comes up without it.
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed";
    x_ = std::make_unique<Xvfb>();
    if (!x_->Running()) GTEST_SKIP() << "Xvfb does not start";
  }
  std::unique_ptr<Xvfb> x_;
};

TEST_F(OnXvfb, APauseShowsTheConsole) {
  Background zavik(ZAVIK_DESKTOP, {GuestPath("count_then_break")}, x_->Environment());
  QStringList consoles;
  // The assignment inside the condition keeps the ids of the last search, so consoles.first()
  // below has an element once this passes. The pattern is open at its end because the caption goes
  // on after the name.
  ASSERT_TRUE(WaitFor([&] { return !(consoles = x_->FindWindows(QStringLiteral("^Quenlo"))).isEmpty(); }, 15000))
      << zavik.process().readAllStandardError().toStdString();
  // Paused at the breakpoint: the caption holds the count of the last tick.
  const QString name = x_->WindowName(consoles.first());
  EXPECT_TRUE(name.startsWith(QStringLiteral("Quenlo [ips:"))) << name.toStdString();
  // Still running shows that the guest was paused and the program did not end.
  EXPECT_EQ(zavik.process().state(), QProcess::Running);
}

TEST_F(OnXvfb, AKeyTypedIntoTheWindowReachesTheGuest) {
  Background zavik(ZAVIK_DESKTOP, {GuestPath("key_echo")}, x_->Environment());
  QStringList windows;
  ASSERT_TRUE(WaitFor([&] { return !(windows = x_->FindWindows(QStringLiteral("^zavik$"))).isEmpty(); }, 15000))
      << zavik.process().readAllStandardError().toStdString();
  const QString dir = QString::fromStdString(TempDir("screens"));
  // The first screenshot must already hold the text box; otherwise its drawing would pass for the
  // effect of the key.
  QThread::msleep(500);  // the guest draws its text box and waits
  const QImage before = x_->Screenshot(dir + QStringLiteral("/before.png"));
  ASSERT_FALSE(before.isNull());
  ASSERT_TRUE(x_->Key(QStringLiteral("x")));
  QImage after;
  // Every poll overwrites after, so it ends up holding the shot that passed the threshold, and the
  // comparison further down uses that one.
  const bool changed = WaitFor([&] {
    after = x_->Screenshot(dir + QStringLiteral("/after.png"));
    return DifferingPixels(before, after) > 100;
  }, 10000);
  // A program that died is reported with its stderr; one that runs on but shows no change falls
  // through to the next check.
  if (!changed && zavik.process().state() != QProcess::Running)
    FAIL() << "zavik ended: " << zavik.process().readAllStandardError().toStdString();
  EXPECT_TRUE(changed) << "the window did not change after the key; screenshots in " << dir.toStdString();

  // zavik-run, given the same key, draws the same window, pixel for pixel. The window
  // (256 x 64 of content, a 272 x 101 surface) is centred on the 1024 x 768 screen.
  const QString events = QString::fromStdString(TempFile("key.events", "2 key x\n"));
  const Finished run = RunProgram(QStringLiteral(ZAVIK_RUN),
                                  {QStringLiteral("--ticks"), QStringLiteral("10"), QStringLiteral("--events"), events,
                                   QStringLiteral("--screenshots"), dir, GuestPath("key_echo")},
                                  Offscreen(), 60000);
  ASSERT_TRUE(run.finished) << run.err.toStdString();
  const QImage headless = QImage(dir + QStringLiteral("/window0.png")).convertToFormat(QImage::Format_RGB32);
  // The size is settled first, since the crop below is cut to exactly these numbers.
  ASSERT_EQ(headless.size(), QSize(272, 101));
  // The crop starts at (1024 - 272) / 2 = 376 and (768 - 101) / 2 = 333, the second rounded down
  // from 333.5. A window placed even one pixel elsewhere would make the comparison fail.
  const QImage desktop = after.convertToFormat(QImage::Format_RGB32).copy((1024 - 272) / 2, (768 - 101) / 2, 272, 101);
  EXPECT_EQ(DifferingPixels(headless, desktop), 0) << "screenshots in " << dir.toStdString();
}

}  // namespace
}  // namespace zavik::test
