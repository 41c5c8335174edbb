// The console's menus and the application windows' title-bar menu in-process: opening
// images (menu, recent list, drops), reload, pause and step, zoom, screenshots, quitting.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "core/machine.h"
#include "desktop_rig.h"
#include "display/surface.h"
#include "host/qt/command_table.h"
#include "host/qt/desktop_commands.h"
#include "host/qt/settings.h"
#include "host/qt/surface_image.h"
#include "host/qt/zavik_win.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// Searches the top-level widgets afresh at each call and gives null while the slot has no visible,
// attached window. Tests therefore poll it through RunUntil after a start or an image change, and
// look the window up again instead of keeping an old pointer.
ZavikWin* WindowOfSlot(int slot) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* win = qobject_cast<ZavikWin*>(w); win && win->Attached() && win->Slot() == slot && win->isVisible())
      return win;
  return nullptr;
}

class MenusTest : public ::testing::Test {
 protected:
  // Order matters: the window has to be up before logging is switched on and the log cleared, so
  // that the first Signals() call reports what the test caused and not what the start left behind.
  // If the window does not come, the log's text is printed with the failure.
  void SetUp() override {
    ASSERT_TRUE(rig_.desktop.Start());
    ASSERT_TRUE(DesktopRig::RunUntil([] { return WindowOfSlot(0) != nullptr; })) << rig_.player.con.Log.Text();
    rig_.player.con.Set(TSignal, true);
    rig_.player.con.Log.Clear();
  }

  // A missing name is recorded as a failure, yet the caller still gets a valid reference: a
  // shared, unconnected QAction whose trigger has no effect. The test then goes on to its other
  // checks instead of dereferencing null.
  QAction& Action(const char* name) {
    auto* action = rig_.console().findChild<QAction*>(QString::fromLatin1(name));
    if (!action) ADD_FAILURE() << "no action " << name;
    static QAction none;
    return action ? *action : none;
  }

  // The signals logged since the last call, oldest first.
  std::vector<std::string> Signals() {
    std::vector<std::string> out;
    const zavik::Log& log = rig_.player.con.Log;
    // Row 0 is the newest line, so the rows are walked downwards to get the oldest first. The test
    // comes before the decrement: three lines give rows 2, 1, 0, and an empty log gives no round,
    // with no wrap-around of the unsigned row.
    for (size_t row = log.LineCount(); row-- > 0;) {
      const std::string& line = log.Line(row);
      // rfind with position 0 matches a prefix and nothing further along. "SendSignal:" has 11
      // characters, so "SendSignal:00001010" yields "00001010".
      if (line.rfind("SendSignal:", 0) == 0) out.push_back(line.substr(11));
    }
    // Clearing makes the next call begin here. It also discards the lines that were not signals,
    // so a test that wants other log text has to read it before calling this.
    rig_.player.con.Log.Clear();
    return out;
  }

  DesktopCommands& Commands() { return rig_.desktop.Commands(); }

  // GoogleTest builds a new fixture for each test, so each one has its own player and desktop. The
  // sizes and signal lists expected below belong to this guest, whose window measures 176x117 at
  // 1x.
  DesktopRig rig_{Guest("signals_all")};
};

TEST_F(MenusTest, TheMenuBarHoldsEveryCommandWithItsShortcut) {
  QStringList titles;
  for (QAction* menu : rig_.console().MenuBar().actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Run", "&View", "&Settings", "&Help"}));
  const struct {
    const char* action;
    QMenu* menu;
    QKeySequence shortcut;
  } items[] = {
      {"OpenImage", &rig_.console().FileMenu(), QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"Reload", &rig_.console().FileMenu(), QKeySequence(Qt::CTRL | Qt::Key_R)},
      {"SaveScreenshot", &rig_.console().FileMenu(), QKeySequence()},
      {"QuickScreenshot", &rig_.console().FileMenu(), QKeySequence(Qt::Key_F12)},
      {"Quit", &rig_.console().FileMenu(), QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {"Pause", &rig_.console().RunMenu(), QKeySequence(Qt::Key_F5)},
      {"Step", &rig_.console().RunMenu(), QKeySequence(Qt::Key_F11)},
      {"StepOver", &rig_.console().RunMenu(), QKeySequence(Qt::Key_F10)},
      {"FrameAdvance", &rig_.console().RunMenu(), QKeySequence(Qt::CTRL | Qt::Key_Period)},
      {"Reset", &rig_.console().RunMenu(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
      {"Zoom2", nullptr, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_2)},
      {"About", &rig_.console().HelpMenu(), QKeySequence()},
  };
  // A null menu, as for Zoom2, skips the membership check and leaves the name and shortcut to be
  // tested. An empty QKeySequence in the table is a check too: that action must have no shortcut.
  for (const auto& item : items) {
    SCOPED_TRACE(item.action);
    QAction& action = Action(item.action);
    if (item.menu) {
      EXPECT_TRUE(item.menu->actions().contains(&action));
    }
    EXPECT_EQ(action.shortcut(), item.shortcut);
    // Shortcuts act only while the console is the active window.
    EXPECT_EQ(action.shortcutContext(), Qt::WindowShortcut);
  }
  EXPECT_NE(rig_.console().FileMenu().findChild<QMenu*>(QStringLiteral("RecentMenu")), nullptr);
  // Quit ends the File menu; the About item names the player.
  EXPECT_EQ(rig_.console().FileMenu().actions().back(), &Action("Quit"));
  EXPECT_EQ(Action("About").text(), "&About ZAVIK player");
}

TEST_F(MenusTest, OpeningAnImageReloadsWithItAndJoinsTheRecentList) {
  const std::string first = rig_.player.sh.ChosenImage;
  const std::string other = Guest("key_echo");
  ASSERT_TRUE(Commands().OpenImage(QString::fromStdString(other)));
  EXPECT_EQ(rig_.player.sh.ChosenImage, other);
  EXPECT_EQ(rig_.player.sh.ImagePath, other);
  // Opening resets the count before it returns, and no instruction has run by then; the RunUntil
  // below shows that the new image does start. Running the guest before this line would break the
  // check.
  EXPECT_EQ(rig_.player.cpu.InstrCount, 0);
  EXPECT_TRUE(rig_.player.con.Check1[TEmu]);
  // Newest first. The image the rig started with is already in the list, which is why one call to
  // OpenImage leaves two entries.
  EXPECT_EQ(DesktopSettings().Recent(), (QStringList{QString::fromStdString(other), QString::fromStdString(first)}));
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig_.player.cpu.InstrCount > 0; }));

  // The recent list's second entry opens the first image again.
  QMenu* recent = rig_.console().FileMenu().findChild<QMenu*>(QStringLiteral("RecentMenu"));
  ASSERT_NE(recent, nullptr);
  // The signal is emitted by hand, as Qt does when a menu is about to open, so the entries can be
  // looked up without showing the menu. They count from 0: with the list {other, first}, Recent1
  // is the first image.
  Q_EMIT recent->aboutToShow();
  auto* entry = recent->findChild<QAction*>(QStringLiteral("Recent1"));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->text().endsWith(QString::fromStdString(first)));
  entry->trigger();
  EXPECT_EQ(rig_.player.sh.ChosenImage, first);
  EXPECT_EQ(DesktopSettings().Recent().first(), QString::fromStdString(first));
}

// Run > Tick budget holds for the running image, whatever it is, and is remembered for the
// profile images opened later; a legacy image opened later starts with 5000.
TEST_F(MenusTest, TheTickBudgetHoldsNowAndForProfileImagesOpenedLater) {
  rig_.desktop.Table().RefreshStates();  // as the menu does when it opens
  EXPECT_TRUE(Action("Budget_5000").isChecked());
  Action("Budget_max").trigger();
  EXPECT_EQ(rig_.player.cpu.TickBudget, MaxTickBudget);
  EXPECT_EQ(DesktopSettings().TickBudget(), MaxTickBudget);
  EXPECT_TRUE(Action("Budget_max").isChecked());
  EXPECT_FALSE(Action("Budget_5000").isChecked());

  // The budget of the running machine and the remembered one are separate values. The profile
  // image takes the remembered maximum; the legacy guest after it runs with the default, while the
  // setting still holds the maximum.
  const std::string profile = std::string(ZAVIK_BUILD_DIR) + "/examples/stopwatch.bin";
  ASSERT_TRUE(Commands().OpenImage(QString::fromStdString(profile)));
  EXPECT_EQ(rig_.player.cpu.TickBudget, MaxTickBudget);
  ASSERT_TRUE(Commands().OpenImage(QString::fromStdString(Guest("key_echo"))));
  EXPECT_EQ(rig_.player.cpu.TickBudget, DefaultTickBudget);
  EXPECT_EQ(DesktopSettings().TickBudget(), MaxTickBudget);
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig_.player.cpu.InstrCount > 0; }));
}

TEST_F(MenusTest, AFileThatIsNotAnImageIsRefusedAndTheProgramGoesOn) {
  const QString text = QString::fromStdString(TempDir("notimage")) + QStringLiteral("/notes.bin");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("just some text, long enough to have an offset 8");
  file.close();
  QString seen;
  // The answer has to be arranged before OpenImage is called, because the message box is modal and
  // the call does not return until it is closed.
  AnswerNextModal([&seen](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr);
    seen = box->text();
    box->accept();
  });
  const std::string before = rig_.player.sh.ChosenImage;
  EXPECT_FALSE(Commands().OpenImage(text));
  EXPECT_TRUE(seen.contains(text)) << seen.toStdString();
  // The refusal leaves the session as it was: the same chosen image, a player that has not ended,
  // and no entry in the recent list for the refused file.
  EXPECT_EQ(rig_.player.sh.ChosenImage, before);
  EXPECT_FALSE(rig_.player.Ended());
  EXPECT_FALSE(DesktopSettings().Recent().contains(text));
}

TEST_F(MenusTest, ReloadReadsTheChosenImageAgain) {
  // The guest must have run first; otherwise the count of 0 after Reload would hold even if
  // nothing had been reset.
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig_.player.cpu.InstrCount > 0; }));
  // This path cannot be read, so a reload that went by ImagePath would fail. The test passes
  // because ChosenImage is what gets read, and ImagePath is set back to it.
  rig_.player.sh.ImagePath = "/nonexistent/restored-copy.bin";  // as after a restoration
  Action("Reload").trigger();
  EXPECT_FALSE(rig_.player.Ended());
  EXPECT_EQ(rig_.player.sh.ImagePath, rig_.player.sh.ChosenImage);
  EXPECT_EQ(rig_.player.cpu.InstrCount, 0);
}

TEST(Menus, PauseStepAndContinue) {
  DesktopRig rig(Guest("count_then_break"));
  ASSERT_TRUE(rig.desktop.Start());
  Player& p = rig.player;
  auto action = [&](const char* name) { return rig.console().findChild<QAction*>(QString::fromLatin1(name)); };
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return p.cpu.InstrCount > 0; }));
  action("Pause")->trigger();
  EXPECT_FALSE(p.con.Check1[TEmu]);
  EXPECT_FALSE(rig.console().Check1(TEmu).isChecked());
  // Taken once the machine is paused, so that each step can be counted exactly: from a count of
  // 500, the two steps must end at 501 and 502. TEmu going off again marks the end of a step.
  const int64_t count = p.cpu.InstrCount;
  for (int64_t steps = 1; steps <= 2; ++steps) {
    action("Step")->trigger();
    EXPECT_TRUE(p.con.Check1[TStep]);
    ASSERT_TRUE(DesktopRig::RunUntil([&] { return !p.con.Check1[TEmu]; }));
    EXPECT_EQ(p.cpu.InstrCount, count + steps);
  }
  // Step leaves TStep on, which would stop the machine again after one instruction. It is switched
  // off before continuing, and the wait for more than 100 further instructions tells a real run
  // from another step.
  p.run.SetToggle(TStep, false);
  action("Pause")->trigger();  // now "Continue"
  EXPECT_TRUE(p.con.Check1[TEmu]);
  EXPECT_TRUE(rig.console().Check1(TEmu).isChecked());
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return p.cpu.InstrCount > count + 100; }));
}

TEST_F(MenusTest, ZoomEnlargesPixelForPixelAndMapsTheMouseBack) {
  ZavikWin& window = *WindowOfSlot(0);
  // The 1x surface is the reference for every round. Both sides are converted to RGB32 because
  // QImage's comparison also takes the format into account.
  const QImage surface = SurfaceImage(window.Scr()).convertToFormat(QImage::Format_RGB32);
  for (const int zoom : {2, 3, 1}) {
    SCOPED_TRACE(zoom);
    Action(QStringLiteral("Zoom%1").arg(zoom).toLatin1().constData()).trigger();
    EXPECT_EQ(DesktopSettings().Zoom().Factor(), zoom);
    EXPECT_EQ(window.size(), QSize(176, 117) * zoom);
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // FastTransformation does not smooth, so each surface pixel becomes a plain block of zoom by
    // zoom pixels and the images can be compared for equality.
    EXPECT_EQ(shown, surface.scaled(surface.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // The screenshot stays at 1x.
    EXPECT_EQ(Commands().Screenshot().convertToFormat(QImage::Format_RGB32), surface);
    // A click anywhere inside the enlarged pixel (58, 79) reaches the guest as that pixel.
    const QPoint at(58 * zoom + zoom - 1, 79 * zoom + zoom / 2);
    // At zoom 3 the point is (176, 238), and whole division by 3 gives (58, 79) again; at zoom 2
    // it is (117, 159), with the same result. The signals expected are therefore the same in every
    // round.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Signals(), (std::vector<std::string>{"00001010", "00000032", "00000032", "00001020", "00001010",
                                                    "00000032", "00000032", "00001030"}));
    rig_.player.svc.SignalBuffer.Pending = 0;  // the guest never takes its signals
  }
}

TEST_F(MenusTest, AZoomedTitleBarDragsWithThePointer) {
  ZavikWin& window = *WindowOfSlot(0);
  Action("Zoom2").trigger();
  const QPoint start = window.pos();
  // The pointer goes from (80, 20) to (110, 34), which is 30 by 14 on the screen but 15 by 7 in
  // surface pixels at 2x. A move that was not scaled back up would carry the window half as far.
  QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(80, 20));
  // The window follows the pointer: 30 screen pixels right and 14 down.
  QMouseEvent move(QEvent::MouseMove, QPointF(110, 34), window.mapToGlobal(QPointF(110, 34)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &move);
  EXPECT_EQ(window.pos() - start, QPoint(30, 14));
  // The release is at the press position again: the window has moved along with the pointer, so
  // the pointer's place within it is unchanged.
  QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(80, 20));
  EXPECT_FALSE(rig_.player.Ended());
}

TEST_F(MenusTest, TheTitleBarMenuOffersZoomScreenshotAndConsole) {
  ZavikWin& window = *WindowOfSlot(0);
  QTest::mousePress(&window, Qt::RightButton, Qt::NoModifier, QPoint(40, 10));
  QTest::mouseRelease(&window, Qt::RightButton, Qt::NoModifier, QPoint(40, 10));
  EXPECT_TRUE(Signals().empty());  // the guest does not see that click
  auto* menu = window.findChild<QMenu*>(QStringLiteral("TitleMenu"));
  ASSERT_NE(menu, nullptr);
  // The menu may open after the click has been handled, so its visibility is awaited. Its actions
  // are then triggered directly, without depending on where the items are drawn.
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return menu->isVisible(); }, 3000));
  for (const char* name : {"TitleZoom1", "TitleZoom2", "TitleZoom3", "TitleZoom4", "TitleScreenshot", "TitleConsole"})
    EXPECT_NE(menu->findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
  menu->findChild<QAction*>(QStringLiteral("TitleZoom3"))->trigger();
  EXPECT_EQ(window.size(), QSize(176, 117) * 3);
  menu->close();

  // Below the title bar the right button is the guest's.
  QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, QPoint(3 * 20, 3 * 40));
  // The window is now at 3x, so the click at (60, 120) is surface pixel (20, 40), below the title
  // bar. The click at (30, 30) further down is surface pixel (10, 10), inside it.
  EXPECT_FALSE(Signals().empty());

  ASSERT_FALSE(rig_.console().isVisible());
  QTest::mousePress(&window, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
  QTest::mouseRelease(&window, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
  QMenu* again = nullptr;
  // The menu closed earlier may still be a child of the window under the same name, so a plain
  // findChild could return that one. The loop picks the one that is visible.
  ASSERT_TRUE(DesktopRig::RunUntil([&] {
    for (QMenu* m : window.findChildren<QMenu*>(QStringLiteral("TitleMenu")))
      if (m->isVisible()) again = m;
    return again != nullptr;
  }, 3000));
  again->findChild<QAction*>(QStringLiteral("TitleConsole"))->trigger();
  EXPECT_TRUE(rig_.console().isVisible());
}

// A file dragged from a file manager and dropped.
void Drop(QWidget& target, const QString& path) {
  // Both events point to this data, which is enough because sendEvent delivers them before it
  // returns. The drag-enter goes first and must be accepted, as Qt offers a drop to a widget that
  // has accepted the drag.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
  EXPECT_TRUE(drop.isAccepted());
}

TEST_F(MenusTest, DroppingAnImageOnTheConsoleOrAWindowOpensIt) {
  const std::string first = rig_.player.sh.ChosenImage;
  const std::string other = Guest("key_echo");
  Drop(rig_.console(), QString::fromStdString(other));
  // The image need not be open yet when Drop returns, so the change is awaited. The window is then
  // awaited as well, since it is the target of the second drop.
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig_.player.sh.ChosenImage == other; }, 3000));
  ASSERT_TRUE(DesktopRig::RunUntil([] { return WindowOfSlot(0) != nullptr; }));
  Drop(*WindowOfSlot(0), QString::fromStdString(first));
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return rig_.player.sh.ChosenImage == first; }, 3000));
  EXPECT_FALSE(rig_.player.Ended());
}

TEST_F(MenusTest, QuitIsTheOrderlyShutdown) {
  // The value -1 tells "the callback did not run" apart from an end with status 0. The callback is
  // set before Quit is triggered, as the end is expected within that call.
  int endedWith = -1;
  rig_.host.onEnded = [&](int status) { endedWith = status; };
  Action("Quit").trigger();
  EXPECT_TRUE(rig_.player.Ended());
  EXPECT_EQ(endedWith, 0);
}

TEST_F(MenusTest, AboutNamesTheVersionAndWhereTheDataWasFound) {
  const QString text = Commands().AboutText();
  EXPECT_TRUE(text.contains(QStringLiteral("zavik " ZAVIK_VERSION))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(ZAVIK_BUILD_DIR "/zavik.bmp"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("FONT-LICENSE"))) << text.toStdString();
}

TEST(DesktopSettings, TheRecentListKeepsTheTenNewestWithoutRepeats) {
  FreshSettings fresh;
  DesktopSettings settings;
  // Of images 0 to 11 the ten newest, 11 down to 2, remain. Adding 5 again moves it to the front
  // without pushing anything out: 5, 11, 10, 9, 8, 7, 6, 4, 3, 2.
  for (int i = 0; i < 12; ++i) settings.AddRecent(QStringLiteral("/images/%1.bin").arg(i));
  settings.AddRecent(QStringLiteral("/images/5.bin"));
  const QStringList recent = settings.Recent();
  ASSERT_EQ(recent.size(), DesktopSettings::RecentCount);
  EXPECT_EQ(recent.first(), "/images/5.bin");
  EXPECT_EQ(recent[1], "/images/11.bin");
  EXPECT_EQ(recent.count("/images/5.bin"), 1);
  EXPECT_FALSE(recent.contains("/images/1.bin"));  // the oldest gave way
  const struct {
    int set, got;
  } zooms[] = {{2, 2}, {4, 4}, {0, 1}, {9, 4}};
  for (const auto& z : zooms) {
    // Clamped keeps the factor within 1 to 4: 0 becomes 1 and 9 becomes 4, while 2 and 4 pass
    // unchanged.
    settings.SetZoom(Zoom::Clamped(z.set));
    EXPECT_EQ(settings.Zoom().Factor(), z.got) << z.set;
  }
}

TEST(ImageCheck, KnowsZavikImagesBySignature) {
  const std::string dir = TempDir("signature");
  // The signature is the four bytes at offset 8, so 12 bytes are the least that can hold it and
  // the 11-byte file fails. Lengths are given explicitly because the zero bytes would end a C
  // string. "\x7f" stands apart from "ELF" because E would be read as another hex digit.
  const struct {
    const char* name;
    QByteArray bytes;
    bool image;
  } cases[] = {
      {"loadable.bin", QByteArray("\0\0\0\0\0\0\0\0KEME", 12) + QByteArray(20, 0), true},
      {"compressed.org", QByteArray("\0\0\0\0\0\0\0\0ZAVI", 12) + QByteArray(20, 0), true},
      {"other.bin", QByteArray("\x7f" "ELF\0\0\0\0\0\0\0\0", 12) + QByteArray(20, 0), false},
      {"short.bin", QByteArray("\0\0\0\0\0\0\0\0KEM", 11), false},
  };
  for (const auto& c : cases) {
    const QString path = QString::fromStdString(dir + "/" + c.name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    // Closing writes out the buffered bytes; the check that follows opens the file by its path and
    // needs to find them there.
    file.close();
    EXPECT_EQ(IsZavikImage(path), c.image) << c.name;
  }
  EXPECT_FALSE(IsZavikImage(QString::fromStdString(dir)));  // a folder
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

TEST(RememberedZoom, NewWindowsOpenAtTheZoomOfTheLastRun) {
  FreshSettings fresh;
  // The zoom is stored before the desktop exists, as an earlier run would have left it. That is
  // why this test builds host, player and desktop itself, in the order in which each needs the one
  // before.
  DesktopSettings().SetZoom(Zoom::Clamped(3));
  QtHost host;
  Player player(host, ZAVIK_DESKTOP, Guest("signals_all"));
  Desktop desktop(host, player);
  ASSERT_TRUE(desktop.Start());
  ASSERT_TRUE(DesktopRig::RunUntil([] { return WindowOfSlot(0) != nullptr; }));
  EXPECT_EQ(WindowOfSlot(0)->size(), QSize(176, 117) * 3);
  // The logic sees the window and the screen in surface pixels: the window is centred.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // One surface pixel is 3 screen pixels at this zoom, so a position rounded to whole surface
  // pixels can miss the exact centre by that much.
  EXPECT_LE(std::abs(WindowOfSlot(0)->geometry().center().x() - screen.center().x()), 3);
  EXPECT_LE(std::abs(WindowOfSlot(0)->geometry().center().y() - screen.center().y()), 3);
}

}  // namespace
}  // namespace zavik::test
