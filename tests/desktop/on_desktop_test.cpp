// The zavik program on a desktop of its own: Xvfb managed by openbox (real frames,
// stacking and activation), driven by xdotool like a user: the menus and their
// shortcuts, zoom, the title bar's context menu, screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include "process_kit.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

QString GuestPath(const std::string& name) { return QString::fromStdString(Guest(name)); }

class OnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import", "openbox", "xprop"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed";
    x_ = std::make_unique<Xvfb>();
    if (!x_->Running()) GTEST_SKIP() << "Xvfb does not start";
    ASSERT_TRUE(x_->Managed()) << "openbox does not manage the display";
    config_ = QString::fromStdString(TempDir("config"));
  }

  void Start(const QString& image) { Start(QStringList{image}); }
  void Start(const QStringList& args) {
    QProcessEnvironment env = x_->Environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_);
    env.insert(QStringLiteral("ZAVIK_TEST"), QStringLiteral("1"));  // Qt's own file dialogs
    zavik_ = std::make_unique<Background>(QStringLiteral(ZAVIK_DESKTOP), args, env);
    ASSERT_TRUE(WaitFor([&] { return !Window(QStringLiteral("^zavik$")).isEmpty(); }, 15000))
        << zavik_->process().readAllStandardError().toStdString();
    app_ = Window(QStringLiteral("^zavik$"));
  }

  QString Window(const QString& pattern) const {
    const QStringList ids = x_->FindWindows(pattern);
    return ids.isEmpty() ? QString() : ids.first();
  }

  // Shows the console by a middle click on the title bar, moves it clear of the
  // application window and gives it the focus.
  QString ShowConsole() {
    EXPECT_TRUE(Click(app_, QPoint(40, 10), 2));
    QString console;
    EXPECT_TRUE(WaitFor([&] { return !(console = Window(QStringLiteral("^Quenlo"))).isEmpty(); }, 10000));
    EXPECT_TRUE(x_->Xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), console, QStringLiteral("0"),
                         QStringLiteral("0")}));
    EXPECT_TRUE(x_->Activate(console));
    return console;
  }

  // A click at `at` in the window's own pixels (of its client area).
  bool Click(const QString& window, QPoint at, int button = 1) const {
    const QRect g = x_->Geometry(window);
    return x_->Xdo({QStringLiteral("mousemove"), QString::number(g.x() + at.x()), QString::number(g.y() + at.y()),
                    QStringLiteral("click"), QString::number(button)});
  }

  // Keys typed one after the other ("ctrl+o", "Up Return").
  bool Keys(const QString& keys) const {
    return x_->Xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} +
                   keys.split(QLatin1Char(' '), Qt::SkipEmptyParts));
  }
  bool Type(const QString& text) const { return x_->Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}); }

  // What the screen shows of a window.
  QImage Shown(const QString& window) {
    const QRect g = x_->Geometry(window);
    const QImage screen = x_->Screenshot(QString::fromStdString(TempDir("screen")) + QStringLiteral("/screen.png"));
    return screen.copy(g).convertToFormat(QImage::Format_RGB32);
  }

  // Answers a file dialog that is about to open: the name typed into its name field.
  void AnswerFileDialog(const QString& title, const QString& path) {
    QString dialog;
    ASSERT_TRUE(WaitFor([&] { return !(dialog = Window(title)).isEmpty(); }, 10000)) << title.toStdString();
    ASSERT_TRUE(x_->Activate(dialog));
    QThread::msleep(300);
    ASSERT_TRUE(Keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(Type(path));
    ASSERT_TRUE(Keys(QStringLiteral("Return")));
    ASSERT_TRUE(WaitFor([&] { return Window(title).isEmpty(); }, 10000));
  }

  bool Ends(int& status) {
    if (!zavik_->WaitForEnd(15000)) return false;
    status = zavik_->process().exitStatus() == QProcess::NormalExit ? zavik_->process().exitCode() : -1;
    return true;
  }

  std::unique_ptr<Xvfb> x_;
  std::unique_ptr<Background> zavik_;
  QString config_;
  QString app_;
};

TEST_F(OnDesktop, ZoomEnlargesTheWindowPixelForPixelAndTheMouseStillHitsItsPixels) {
  Start(GuestPath("key_echo"));
  ShowConsole();
  const QRect one = x_->Geometry(app_);
  ASSERT_EQ(one.size(), QSize(272, 101));
  const QImage at1x = Shown(app_);
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+alt+2")));
  ASSERT_TRUE(WaitFor([&] { return x_->Geometry(app_).size() == QSize(544, 202); }, 10000)) << "not zoomed";
  QThread::msleep(300);
  const QImage at2x = Shown(app_);
  EXPECT_EQ(DifferingPixels(at2x, at1x.scaled(at1x.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)), 0)
      << "screenshots in " << TempDir("screen");
  // The zoom is remembered.
  QFile settings(config_ + QStringLiteral("/zavik/zavik.conf"));
  ASSERT_TRUE(WaitFor([&] { return settings.exists(); }, 5000));

  // The title bar drags the window with the pointer. The window manager may still be
  // placing the window it has just seen grow: the drag starts from where it stays.
  const auto settled = [&] {
    QRect last = x_->Geometry(app_);
    for (int i = 0; i < 30; ++i) {
      QThread::msleep(100);
      const QRect now = x_->Geometry(app_);
      if (now == last) break;
      last = now;
    }
    return last;
  };
  const QRect before = settled();
  ASSERT_TRUE(x_->Xdo({QStringLiteral("mousemove"), QString::number(before.x() + 120), QString::number(before.y() + 20),
                       QStringLiteral("mousedown"), QStringLiteral("1")}));
  // The drag moves the window by the pointer's motion relative to the window, so each step
  // waits until the window manager has put the window where the last one took it: on a
  // loaded machine, a motion seen against the window's old place would move it again.
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(x_->Xdo({QStringLiteral("mousemove"), QString::number(before.x() + 120 + 10 * step),
                         QString::number(before.y() + 20 + 5 * step)}));
    settled();
  }
  ASSERT_TRUE(x_->Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
  EXPECT_TRUE(WaitFor([&] { return x_->Geometry(app_).topLeft() == before.topLeft() + QPoint(40, 20); }, 5000))
      << x_->Geometry(app_).x() << "," << x_->Geometry(app_).y();

  // Surface pixel (W - 30, 10) is title bar, (W - 10, 10) the close button: clicked at
  // their enlarged places, only the second ends the program.
  const int w = 272;
  ASSERT_TRUE(Click(app_, QPoint(2 * (w - 30) + 1, 2 * 10 + 1)));
  QThread::msleep(500);
  EXPECT_EQ(zavik_->process().state(), QProcess::Running);
  ASSERT_TRUE(Click(app_, QPoint(2 * (w - 10) + 1, 2 * 10 + 1)));
  int status = -1;
  ASSERT_TRUE(Ends(status));
  EXPECT_EQ(status, 0);
}

TEST_F(OnDesktop, ShortcutsActOnlyWhileTheConsoleHasFocus) {
  Start(GuestPath("key_echo"));
  const QString console = ShowConsole();
  ASSERT_TRUE(x_->Activate(app_));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+alt+2")));
  // The application window keeps its size: the key went to the guest.
  QThread::msleep(800);
  EXPECT_EQ(x_->Geometry(app_).size(), QSize(272, 101));
  ASSERT_TRUE(x_->Activate(console));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+alt+3")));
  EXPECT_TRUE(WaitFor([&] { return x_->Geometry(app_).size() == QSize(816, 303); }, 10000));
}

TEST_F(OnDesktop, FileMenuScreenshotOpenRecentReloadAndQuit) {
  Start(GuestPath("key_echo"));
  const QString console = ShowConsole();
  const QImage start = Shown(app_);

  // File, Save screenshot: the window's surface at 1x, as the screen shows it.
  const QString png = QString::fromStdString(TempDir("shots")) + QStringLiteral("/window.png");
  ASSERT_TRUE(Keys(QStringLiteral("alt+f s")));
  AnswerFileDialog(QStringLiteral("^Save screenshot$"), png);
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(png).size() > 0; }, 5000));
  EXPECT_EQ(DifferingPixels(QImage(png), start), 0);

  // Open image (Ctrl+O): another guest, in a window of its own size.
  ASSERT_TRUE(x_->Activate(console));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+o")));
  AnswerFileDialog(QStringLiteral("^Open image$"), GuestPath("signals_all"));
  ASSERT_TRUE(WaitFor([&] {
    app_ = Window(QStringLiteral("^zavik$"));
    return !app_.isEmpty() && x_->Geometry(app_).size() == QSize(176, 117);
  }, 10000));

  // Open Recent, second entry: the first guest again.
  const QString again = Window(QStringLiteral("^Quenlo"));
  if (!again.isEmpty()) {
    ASSERT_TRUE(x_->Activate(again));
  } else {
    ShowConsole();
  }
  ASSERT_TRUE(Keys(QStringLiteral("alt+f r 2")));
  ASSERT_TRUE(WaitFor([&] {
    app_ = Window(QStringLiteral("^zavik$"));
    return !app_.isEmpty() && x_->Geometry(app_).size() == QSize(272, 101);
  }, 10000));

  // A typed key changes the window; Reload (Ctrl+R) starts the image afresh.
  ASSERT_TRUE(WaitFor([&] { return DifferingPixels(Shown(app_).copy(0, 29, 272, 72), start.copy(0, 29, 272, 72)) == 0; }, 10000));
  ASSERT_TRUE(x_->Activate(app_));
  ASSERT_TRUE(Keys(QStringLiteral("x")));
  ASSERT_TRUE(WaitFor([&] { return DifferingPixels(Shown(app_).copy(0, 29, 272, 72), start.copy(0, 29, 272, 72)) > 20; }, 10000));
  const QString shown = Window(QStringLiteral("^Quenlo"));
  const QString target = shown.isEmpty() ? ShowConsole() : shown;
  ASSERT_TRUE(x_->Activate(target));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+r")));
  ASSERT_TRUE(WaitFor([&] {
    app_ = Window(QStringLiteral("^zavik$"));
    return !app_.isEmpty() && DifferingPixels(Shown(app_).copy(0, 29, 272, 72), start.copy(0, 29, 272, 72)) == 0;
  }, 10000));

  // Quit (Ctrl+Q): the orderly shutdown.
  const QString last = Window(QStringLiteral("^Quenlo"));
  ASSERT_TRUE(x_->Activate(last.isEmpty() ? ShowConsole() : last));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+q")));
  int status = -1;
  ASSERT_TRUE(Ends(status));
  EXPECT_EQ(status, 0);
}

TEST_F(OnDesktop, TheTitleBarsContextMenuTogglesTheConsole) {
  Start(GuestPath("key_echo"));
  ASSERT_TRUE(Window(QStringLiteral("^Quenlo")).isEmpty());
  // Zoom, Save screenshot…, Console: the last item, reached from the top by wrapping up.
  ASSERT_TRUE(Click(app_, QPoint(60, 10), 3));
  QThread::msleep(500);
  ASSERT_TRUE(Keys(QStringLiteral("Up Return")));
  QString console;
  ASSERT_TRUE(WaitFor([&] { return !(console = Window(QStringLiteral("^Quenlo"))).isEmpty(); }, 10000));
  // Clear of the application window, whose title bar is clicked again.
  ASSERT_TRUE(x_->Xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), console, QStringLiteral("0"), QStringLiteral("0")}));
  ASSERT_TRUE(Click(app_, QPoint(60, 10), 3));
  QThread::msleep(500);
  ASSERT_TRUE(Keys(QStringLiteral("Up Return")));
  EXPECT_TRUE(WaitFor([&] { return Window(QStringLiteral("^Quenlo")).isEmpty(); }, 10000));
  // The zoom items act on every window at once.
  ASSERT_TRUE(Click(app_, QPoint(60, 10), 3));
  QThread::msleep(500);
  ASSERT_TRUE(Keys(QStringLiteral("Down Right Down Return")));  // Zoom → 2x
  EXPECT_TRUE(WaitFor([&] { return x_->Geometry(app_).size() == QSize(544, 202); }, 10000));
}

TEST_F(OnDesktop, TheConsoleKeepsThePlaceAndSizeTheUserGaveIt) {
  Start(GuestPath("key_echo"));
  QString console = ShowConsole();
  ASSERT_TRUE(x_->Xdo({QStringLiteral("windowsize"), QStringLiteral("--sync"), console, QStringLiteral("520"),
                       QStringLiteral("300")}));
  ASSERT_TRUE(x_->Xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), console, QStringLiteral("150"),
                       QStringLiteral("420")}));
  QThread::msleep(300);
  const QRect mine = x_->Geometry(console);
  ASSERT_EQ(mine.size(), QSize(520, 300));

  auto toggle = [&](bool shown) {
    EXPECT_TRUE(Click(app_, QPoint(40, 10), 2));
    return WaitFor([&] { return Window(QStringLiteral("^Quenlo")).isEmpty() != shown; }, 10000);
  };
  // Hidden and shown again from the title bar.
  ASSERT_TRUE(toggle(false));
  ASSERT_TRUE(toggle(true));
  console = Window(QStringLiteral("^Quenlo"));
  EXPECT_EQ(x_->Geometry(console), mine);

  // Reset hides it; shown again, it is where the user put it.
  ASSERT_TRUE(x_->Activate(console));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+shift+r")));
  ASSERT_TRUE(WaitFor([&] { return Window(QStringLiteral("^Quenlo")).isEmpty(); }, 10000));
  ASSERT_TRUE(WaitFor([&] { return !(app_ = Window(QStringLiteral("^zavik$"))).isEmpty(); }, 10000));
  ASSERT_TRUE(toggle(true));
  console = Window(QStringLiteral("^Quenlo"));
  EXPECT_EQ(x_->Geometry(console), mine);

  // And in the next run.
  ASSERT_TRUE(x_->Activate(console));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+q")));
  int status = -1;
  ASSERT_TRUE(Ends(status));
  Start(GuestPath("key_echo"));
  ASSERT_TRUE(toggle(true));
  EXPECT_EQ(x_->Geometry(Window(QStringLiteral("^Quenlo"))), mine);
}

// With ZAVIK_DOC_IMAGES set to a folder (docs/images), the pictures of the user's guide are
// written there from what these tests show.
void ForTheGuide(const QImage& picture, const QString& name) {
  const QString folder = qEnvironmentVariable("ZAVIK_DOC_IMAGES");
  if (folder.isEmpty() || picture.isNull()) return;
  QDir().mkpath(folder);
  picture.save(QDir(folder).filePath(name), "PNG");
}

TEST_F(OnDesktop, AtZoomThreeTheWindowStaysOnTheScreenAndFitAndFullscreenShowItWhole) {
  Start(GuestPath("key_echo"));
  const QString console = ShowConsole();
  const QRect screen(0, 0, 1024, 768);
  // The window near the top of the screen: a zoom about its centre would push its title
  // bar off the top.
  ASSERT_TRUE(x_->Xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), app_, QStringLiteral("600"),
                       QStringLiteral("2")}));
  // The pointer out of the way of every picture.
  ASSERT_TRUE(x_->Xdo({QStringLiteral("mousemove"), QStringLiteral("1023"), QStringLiteral("767")}));
  // Seen active (the guest draws an active title bar), above the console.
  ASSERT_TRUE(x_->Activate(app_));
  QThread::msleep(300);
  const QImage at1x = Shown(app_);
  ASSERT_TRUE(x_->Activate(console));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+alt+3")));
  ASSERT_TRUE(WaitFor([&] { return x_->Geometry(app_).size() == QSize(816, 303); }, 10000)) << "not zoomed";
  EXPECT_TRUE(WaitFor([&] { return screen.contains(x_->Geometry(app_)); }, 10000))
      << x_->Geometry(app_).x() << "," << x_->Geometry(app_).y();
  const QImage scaled = at1x.scaled(at1x.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);

  // Fit to screen from 1x: the largest whole zoom that fits 1024x768 is 3x.
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+alt+1")));
  ASSERT_TRUE(WaitFor([&] { return x_->Geometry(app_).size() == QSize(272, 101); }, 10000));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+alt+f")));
  ASSERT_TRUE(WaitFor([&] { return x_->Geometry(app_).size() == QSize(816, 303); }, 10000)) << "not fitted";
  EXPECT_TRUE(WaitFor([&] { return screen.contains(x_->Geometry(app_)); }, 10000));
  ASSERT_TRUE(x_->Activate(app_));
  EXPECT_TRUE(WaitFor([&] { return DifferingPixels(Shown(app_), scaled) == 0; }, 10000)) << "not shown whole";
  ForTheGuide(Shown(app_), QStringLiteral("fit-to-screen.png"));

  // Fullscreen: centred on black, whole.
  ASSERT_TRUE(x_->Activate(console));
  ASSERT_TRUE(Keys(QStringLiteral("alt+Return")));
  ASSERT_TRUE(WaitFor([&] {
    const QRect g = x_->Geometry(app_);
    return g.size() == QSize(816, 303) && std::abs(g.center().x() - 512) <= 2 && std::abs(g.center().y() - 384) <= 2;
  }, 10000)) << "not centred";
  // The black backdrop covers the screen.
  QString backdrop;
  ASSERT_TRUE(WaitFor([&] { return !(backdrop = Window(QStringLiteral("^ZAVIK fullscreen$"))).isEmpty(); }, 10000));
  EXPECT_EQ(x_->Geometry(backdrop), screen);
  ASSERT_TRUE(x_->Activate(app_));
  QImage whole;
  const QString shots = QString::fromStdString(TempDir("full"));
  EXPECT_TRUE(WaitFor([&] {
    whole = x_->Screenshot(shots + QStringLiteral("/full.png"));
    return DifferingPixels(whole.copy(x_->Geometry(app_)).convertToFormat(QImage::Format_RGB32), scaled) == 0 &&
           whole.pixel(1000, 20) == qRgb(0, 0, 0);
  }, 10000)) << "the fullscreen picture is in " << shots.toStdString();
  ForTheGuide(whole, QStringLiteral("fullscreen.png"));
  // Alt+Return in the application window leaves it again.
  ASSERT_TRUE(Keys(QStringLiteral("alt+Return")));
  EXPECT_TRUE(WaitFor([&] { return Window(QStringLiteral("^ZAVIK fullscreen$")).isEmpty(); }, 10000))
      << "still fullscreen";
}

TEST_F(OnDesktop, AQuickSaveShowsItsMessageOverTheApplication) {
  Start(GuestPath("key_echo"));
  const QString console = ShowConsole();
  const QRect g = x_->Geometry(app_);
  const QRect label(g.x() + 8, g.y() + 8, 80, 16);
  const QImage before = x_->Screenshot(QString::fromStdString(TempDir("screen")) + QStringLiteral("/before.png")).copy(label);
  ASSERT_TRUE(x_->Activate(console));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+shift+3")));
  QImage screen;
  ASSERT_TRUE(WaitFor([&] {
    screen = x_->Screenshot(QString::fromStdString(TempDir("screen")) + QStringLiteral("/message.png"));
    return DifferingPixels(screen.copy(label), before) > 200;
  }, 10000)) << "no message over the window; the screen is in " << TempDir("screen");
  ForTheGuide(screen.copy(g.adjusted(-10, -10, 10, 10)), QStringLiteral("quick-save.png"));
  // It goes away by itself.
  EXPECT_TRUE(WaitFor([&] {
    const QImage now = x_->Screenshot(QString::fromStdString(TempDir("screen")) + QStringLiteral("/after.png"));
    return DifferingPixels(now.copy(label), before) < 50;
  }, 10000));
}

// A session recorded as a user drives it with keys: a quick save, a pause, the debugger's
// steps, a breakpoint set and cleared with F9, a continue to it, fast-forward, a quick load;
// zavik-run replays it identically.
TEST_F(OnDesktop, ARecordedDebuggerSessionReplaysIdentically) {
  const QString recording = QString::fromStdString(TempDir("record")) + QStringLiteral("/debug.rec");
  Start(QStringList{QStringLiteral("--record"), recording, GuestPath("calls")});
  const QString console = ShowConsole();
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+shift+1")));  // quick save
  ASSERT_TRUE(Keys(QStringLiteral("F5")));            // pause
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+shift+d")));
  QString debugger;
  ASSERT_TRUE(WaitFor([&] { return !(debugger = Window(QStringLiteral("^Debugger$"))).isEmpty(); }, 10000));
  ASSERT_TRUE(x_->Activate(debugger));
  const QRect screen(0, 0, 1024, 768);
  EXPECT_TRUE(screen.contains(x_->Geometry(debugger))) << "the debugger is not whole on the screen: "
      << x_->Geometry(debugger).x() << "," << x_->Geometry(debugger).y() << " " << x_->Geometry(debugger).width() << "x"
      << x_->Geometry(debugger).height();
  for (const char* key : {"F11", "F11", "F10", "F10", "F11"}) {
    ASSERT_TRUE(Keys(QString::fromLatin1(key)));
    QThread::msleep(300);
  }
  // A breakpoint where the guest stands, a continue that comes round to it, and its removal.
  ASSERT_TRUE(Keys(QStringLiteral("F9")));
  QThread::msleep(300);
  ASSERT_TRUE(Keys(QStringLiteral("F5")));
  QThread::msleep(600);
  ASSERT_TRUE(Keys(QStringLiteral("F9")));
  QThread::msleep(300);
  ASSERT_TRUE(Keys(QStringLiteral("F5 ctrl+f")));  // on, fast
  QThread::msleep(500);
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+0")));
  ASSERT_TRUE(x_->Activate(console));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+1")));  // quick load
  QThread::msleep(500);
  // The load shows the application's windows again, which take the focus.
  ASSERT_TRUE(x_->Activate(console));
  ASSERT_TRUE(Keys(QStringLiteral("ctrl+q")));
  int status = -1;
  ASSERT_TRUE(Ends(status));
  EXPECT_EQ(status, 0);

  QFile file(recording);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  for (const char* line : {" debug pause", " debug step-into", " debug step-over", " debug break-add code ",
                           " debug continue", " debug break-remove ", " speed 0x1p+2", " speed 0x1p+0", " load-state ",
                           " end 0"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << "the recording has no" << line;
  const Finished replay = RunProgram(QStringLiteral(ZAVIK_RUN), {QStringLiteral("--replay"), recording},
                                     QProcessEnvironment::systemEnvironment(), 60000);
  EXPECT_EQ(replay.out.toStdString(), "replay: identical\n") << replay.err.toStdString();
  EXPECT_EQ(replay.status, 0);
}

}  // namespace
}  // namespace zavik::test
