// ZavikWin in-process: the window-level key events, input-method commits, mouse events
// and activation as the guest receives them (signals shown by the "signal" toggle).
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include "desktop_rig.h"
#include "display/surface.h"
#include "host/qt/zavik_win.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

// Runs the guest inside the test process and uses the player's log as the only record of what the
// guest was sent. A test sends Qt events and then compares the codes that Signals() takes out of
// the log.
class ZavikWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.desktop.Start());
    ASSERT_TRUE(DesktopRig::RunUntil([&] { return Window() != nullptr; })) << rig_.player.con.Log.Text();
    ASSERT_TRUE(DesktopRig::RunUntil([&] { return Window()->isVisible(); }));
    // The toggle goes on after the window is up, and the log is emptied after that, so the first
    // Signals() of a test holds nothing from the start-up.
    rig_.player.con.Set(TSignal, true);
    rig_.player.con.Log.Clear();
  }

  // Searches afresh on each call and gives null until the window of slot 0 is visible. SetUp waits
  // for it, so the tests may dereference the result.
  ZavikWin* Window() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* win = qobject_cast<ZavikWin*>(w); win && win->Slot() == 0 && win->isVisible()) return win;
    return nullptr;
  }

  // The signals logged since the last call, oldest first.
  std::vector<std::string> Signals() {
    std::vector<std::string> out;
    const zavik::Log& log = rig_.player.con.Log;
    // The log counts its lines from the newest, so walking the rows downward gives the oldest
    // first. The decrement inside the condition keeps the unsigned index from wrapping when the
    // log is empty.
    for (size_t row = log.LineCount(); row-- > 0;) {
      const std::string& line = log.Line(row);
      // The prefix "SendSignal:" is 11 characters long, so substr(11) leaves just the hexadecimal
      // code.
      if (line.rfind("SendSignal:", 0) == 0) out.push_back(line.substr(11));
    }
    rig_.player.con.Log.Clear();
    return out;
  }

  // sendEvent delivers before it returns and takes no ownership, so a temporary event will do and
  // its signals can be read at once.
  void Send(QEvent&& event) { QApplication::sendEvent(Window(), &event); }

  DesktopRig rig_{Guest("signals_all")};
};

// The mouse test below puts the content at (8, 29). The 16 extra columns are thus 8 on each side,
// and the 37 extra rows are 29 above and 8 below.
TEST_F(ZavikWinTest, FrameHasTheSizeOfItsContentPlusTheBorder) {
  EXPECT_EQ(Window()->size(), QSize(160 + 16, 80 + 37));
  EXPECT_EQ(Window()->Scr().Width(), 176);
  EXPECT_TRUE(Window()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(ZavikWinTest, KeysSendDownPressAndUp) {
  Send(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  Send(QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  // For the A key the down code is 0x1000 + 0x41, the typed character is 0x61 and the up code is
  // 0x5000 + 0x41.
  EXPECT_EQ(Signals(), (std::vector<std::string>{"00001041", "00000061", "00005041"}));

  // Keys that type nothing send no press; Enter is translated and types CR.
  Send(QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier));
  // Delete carries the text 0x7F, yet only its down code 0x102E may arrive.
  Send(QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")));
  Send(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
  EXPECT_EQ(Signals(), (std::vector<std::string>{"00001025", "0000102E", "000010A0", "000000A0"}));

  // Shift+1 is the key 0x31 typing '!'.
  Send(QKeyEvent(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!")));
  // Qt names the shifted symbol, Key_Exclam, so the window has to get back to the digit key 0x31
  // for the down code, while the text gives 0x21.
  EXPECT_EQ(Signals(), (std::vector<std::string>{"00001031", "00000021"}));
}

// A held key reaches Qt as release and press pairs marked as repeats. The marked release must
// vanish, so two downs and two characters end in a single 5042.
TEST_F(ZavikWinTest, AutoRepeatRepeatsDownAndPressOnly) {
  Send(QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
  Send(QKeyEvent(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"), true));
  Send(QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"), true));
  Send(QKeyEvent(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
  EXPECT_EQ(Signals(), (std::vector<std::string>{"00001042", "00000062", "00001042", "00000062", "00005042"}));
}

TEST_F(ZavikWinTest, TypedJapaneseArrivesAsCp932Codes) {
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("あｱ"));
  Send(std::move(commit));
  // The two-byte code 0x82A0 arrives sign-extended from 16 bits as FFFF82A0, while the one-byte
  // code 0xB1 keeps its upper bits zero. One commit gives a signal for each character.
  EXPECT_EQ(Signals(), (std::vector<std::string>{"FFFF82A0", "000000B1"}));
}

TEST_F(ZavikWinTest, KeysAreDroppedWhilePaused) {
  rig_.player.run.SetToggle(TEmu, false);
  Send(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  EXPECT_TRUE(Signals().empty());
}

TEST_F(ZavikWinTest, MouseButtonsAndPositionsInContentCoordinates) {
  // The point (58, 79) is (50, 50) in the content, hence 0x32 twice after the position code
  // 0x1010. The button's own code, 0x1020 for down and 0x1030 for up, follows the position.
  QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(58, 79));
  QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(58, 79));
  // Position (x - 8, y - 29) after each position signal.
  EXPECT_EQ(Signals(), (std::vector<std::string>{"00001010", "00000032", "00000032", "00001020",
                                                  "00001010", "00000032", "00000032", "00001030"}));
  // This click lies at (10, 10) in the content, but the eight signals of the left click are still
  // pending, so no 0x0A shows up.
  QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, QPoint(18, 39));
  QTest::mouseRelease(Window(), Qt::RightButton, Qt::NoModifier, QPoint(18, 39));
  // The guest has not taken its signals: with more than four pending, positions are dropped.
  EXPECT_EQ(Signals(), (std::vector<std::string>{"00001021", "00001031"}));
}

TEST_F(ZavikWinTest, MiddleClickOnTheTitleBarTogglesTheConsole) {
  ASSERT_FALSE(rig_.console().isVisible());
  // Row 10 is above the content, which starts at row 29, so the click belongs to the title bar.
  // The console must start hidden for the two clicks to mean show, then hide.
  QTest::mouseClick(Window(), Qt::MiddleButton, Qt::NoModifier, QPoint(40, 10));
  EXPECT_TRUE(rig_.console().isVisible());
  QTest::mouseClick(Window(), Qt::MiddleButton, Qt::NoModifier, QPoint(40, 10));
  EXPECT_FALSE(rig_.console().isVisible());
}

TEST_F(ZavikWinTest, ActivationColoursTheTitleBar) {
  const Surface& scr = Window()->Scr();
  Window()->activateWindow();
  // Activation goes through the window system and comes later, so the test waits for it before it
  // looks at the colour.
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return Window()->isActiveWindow(); }, 3000));
  EXPECT_EQ(scr.GetPixel(10, 10), 0x000084u);  // dark blue bar
  // Another window of the same program takes the activation away, which is what turns the bar
  // grey.
  rig_.console().show();
  rig_.console().activateWindow();
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return !Window()->isActiveWindow(); }, 3000));
  EXPECT_EQ(scr.GetPixel(10, 10), 0x848484u);  // dark grey bar
}

TEST_F(ZavikWinTest, TheCloseButtonShutsDown) {
  const int w = Window()->width();
  // The button is found from the right edge: on the 176 pixel wide window the click lands at x =
  // 166.
  QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(w - 10, 10));
  EXPECT_TRUE(rig_.player.Ended());
  EXPECT_EQ(rig_.player.ExitStatus(), 0);
}

}  // namespace
}  // namespace zavik::test
