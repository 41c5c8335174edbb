// The console form Emu in-process: layout, toggles, caption, log, closing.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRegularExpression>
#include <QTest>

#include "desktop_rig.h"
#include "host/qt/log_model.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

TEST(Console, LaysOutTheBarAndTheLogAsStartUpDoes) {
  DesktopRig rig(Guest("count_then_break"));
  ASSERT_TRUE(rig.desktop.Start());
  Emu& emu = rig.console();
  EXPECT_FALSE(emu.isVisible());  // hidden until the guest pauses
  EXPECT_EQ(emu.windowTitle(), "Quenlo");
  // The menu bar on top, then the toggle bar and the log as designed.
  const int bar = emu.MenuBar().height();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(emu.MenuBar().geometry(), QRect(0, 0, 404, bar));
  EXPECT_EQ(emu.size(), QSize(404, bar + 34 + 153));
  EXPECT_EQ(emu.Menu().geometry(), QRect(0, bar, 404, 34));
  EXPECT_EQ(emu.Menu().contentsRect().height(), 32);
  EXPECT_EQ(emu.Log().geometry(), QRect(0, bar + 34, 404, 153));
  EXPECT_EQ(emu.Log().font().pointSize(), 9);
  EXPECT_TRUE(emu.Log().uniformItemSizes());
  const int w = 402 / 11;
  for (int i = 0; i < ToggleCount; ++i) {
    QPushButton& button = emu.Check1(i);
    EXPECT_EQ(button.text(), ToggleCaptions[i]);
    EXPECT_TRUE(button.isCheckable());
    EXPECT_EQ(button.geometry(), QRect(1 + i * w, 1, w, 32)) << ToggleCaptions[i];
    EXPECT_EQ(button.isChecked(), i == TEmu) << ToggleCaptions[i];
  }
}

TEST(Console, CaptionCountsInstructionsAndAPauseShowsTheConsole) {
  DesktopRig rig(Guest("count_then_break"));
  ASSERT_TRUE(rig.desktop.Start());
  Emu& emu = rig.console();
  const QRegularExpression running(QStringLiteral("^Quenlo \\[ips:(\\d+)\\] \\(([0-9A-F]{8})\\)$"));
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return running.match(emu.windowTitle()).hasMatch(); }))
      << emu.windowTitle().toStdString();
  // The breakpoint after 40000 instructions pauses the guest in step mode.
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return emu.isVisible(); })) << emu.windowTitle().toStdString();
  const auto match = running.match(emu.windowTitle());
  ASSERT_TRUE(match.hasMatch()) << emu.windowTitle().toStdString();
  EXPECT_GT(match.captured(1).toLong(), 40000);
  EXPECT_FALSE(emu.Check1(TEmu).isChecked());
  EXPECT_TRUE(emu.Check1(TStep).isChecked());
  EXPECT_FALSE(rig.player.Ended());
}

TEST(Console, ClicksRunToggleActionsAndCodeChangesOnlyMoveTheButtons) {
  DesktopRig rig(Guest("count_then_break"));
  ASSERT_TRUE(rig.desktop.Start());
  Emu& emu = rig.console();
  Player& p = rig.player;

  // A user's click on "emu" pauses the guest.
  QTest::mouseClick(&emu.Check1(TEmu), Qt::LeftButton);
  EXPECT_FALSE(p.con.Check1[TEmu]);
  // "EIP?" lists the trace into the log and pops up again.
  QTest::mouseClick(&emu.Check1(TEipList), Qt::LeftButton);
  EXPECT_FALSE(emu.Check1(TEipList).isChecked());
  EXPECT_EQ(p.con.Log.LineCount(), 129u);
  emu.LogLines().Flush();
  EXPECT_EQ(emu.Log().model()->rowCount(), 129);
  EXPECT_EQ(emu.Log().model()->index(1, 0).data().toString().left(4), " -1:");

  // A change from code shows on the button but runs no action: "cls" set by code keeps the log.
  p.con.Set(TCls, true);
  EXPECT_TRUE(emu.Check1(TCls).isChecked());
  EXPECT_EQ(p.con.Log.LineCount(), 129u);
  p.con.Set(TCls, false);
  // The user's click on "cls" empties it and pops up again.
  QTest::mouseClick(&emu.Check1(TCls), Qt::LeftButton);
  EXPECT_EQ(p.con.Log.LineCount(), 0u);
  EXPECT_EQ(emu.Log().model()->rowCount(), 0);
  EXPECT_FALSE(emu.Check1(TCls).isChecked());

  p.run.SetToggle(TStep, true);
  EXPECT_TRUE(emu.Check1(TStep).isChecked());
  QTest::mouseClick(&emu.Check1(TStep), Qt::LeftButton);
  EXPECT_FALSE(p.con.Check1[TStep]);
}

TEST(Console, ResetReloadsAndRunsAgain) {
  DesktopRig rig(Guest("count_then_break"));
  ASSERT_TRUE(rig.desktop.Start());
  Emu& emu = rig.console();
  ASSERT_TRUE(DesktopRig::RunUntil([&] { return emu.isVisible(); }));
  QTest::mouseClick(&emu.Check1(TReset), Qt::LeftButton);
  EXPECT_FALSE(emu.Check1(TReset).isChecked());
  EXPECT_TRUE(emu.Check1(TEmu).isChecked());
  EXPECT_FALSE(emu.isVisible());
  EXPECT_EQ(rig.player.cpu.InstrCount, 0);
  EXPECT_EQ(rig.player.con.Log.LineCount(), 0u);
}

TEST(Console, ClosingItIsTheOrderlyShutdown) {
  DesktopRig rig(Guest("count_then_break"));
  int endedWith = -1;
  rig.host.onEnded = [&](int status) { endedWith = status; };
  ASSERT_TRUE(rig.desktop.Start());
  Emu& emu = rig.console();
  emu.show();
  EXPECT_FALSE(emu.close());  // the close itself is refused; the shutdown ends the program
  EXPECT_TRUE(rig.player.Ended());
  EXPECT_EQ(rig.player.ExitStatus(), 0);
  EXPECT_EQ(endedWith, 0);
  EXPECT_FALSE(emu.isVisible());
  EXPECT_FALSE(emu.Timer1().isActive());
  EXPECT_FALSE(emu.Timer2().isActive());
}

TEST(Console, TimersRunAtTheirIntervals) {
  DesktopRig rig(Guest("count_then_break"));
  ASSERT_TRUE(rig.desktop.Start());
  EXPECT_EQ(rig.console().Timer1().interval(), 20);
  EXPECT_EQ(rig.console().Timer2().interval(), 25);
  EXPECT_TRUE(rig.console().Timer1().isActive());
  EXPECT_TRUE(rig.console().Timer2().isActive());
}

}  // namespace
}  // namespace zavik::test

namespace zavik::test {
namespace {

// The colour at the middle of a button's left margin (clear of its caption).
QRgb FaceColour(QPushButton& button) {
  const QImage image = button.grab().toImage();
  return image.pixel(3, image.height() / 2);
}

int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

TEST(ConsoleLook, OnIsUnmistakableAndHoverIsNotOn) {
  DesktopRig rig(Guest("count_then_break"));
  ASSERT_TRUE(rig.desktop.Start());
  Emu& emu = rig.console();
  emu.show();
  QPushButton& on = emu.Check1(TEmu);
  QPushButton& off = emu.Check1(TStep);
  ASSERT_TRUE(on.isChecked());
  ASSERT_FALSE(off.isChecked());
  const QRgb onFace = FaceColour(on), offFace = FaceColour(off);
  off.setAttribute(Qt::WA_UnderMouse, true);
  const QRgb hoverFace = FaceColour(off);
  off.setAttribute(Qt::WA_UnderMouse, false);
  // Far apart: on is a strong colour, off and hover stay light and near each other.
  EXPECT_GT(Distance(onFace, offFace), 200) << std::hex << onFace << " " << offFace;
  EXPECT_GT(Distance(onFace, hoverFace), 200) << std::hex << onFace << " " << hoverFace;
  EXPECT_GT(qGray(offFace) - qGray(onFace), 80);
  // On reads as on without colour, too: its caption is light on dark.
  const QImage shown = on.grab().toImage();
  int light = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 2; x < shown.width() - 2; ++x) light += qGray(shown.pixel(x, y)) > 200;
  EXPECT_GT(light, 10);
}

TEST(ConsoleLook, EveryCaptionFitsItsButton) {
  DesktopRig rig(Guest("count_then_break"));
  ASSERT_TRUE(rig.desktop.Start());
  Emu& emu = rig.console();
  for (const int width : {Emu::InnerWidth, 300, 700}) {
    emu.resize(width, emu.height());
    for (int i = 0; i < ToggleCount; ++i) {
      QPushButton& button = emu.Check1(i);
      const int text = QFontMetrics(button.font()).horizontalAdvance(button.text());
      // The border (a pixel on each side) and a pixel of air on each side.
      EXPECT_LE(text, button.width() - 4) << ToggleCaptions[i] << " at " << width;
    }
  }
}

TEST(ConsoleGeometry, KeepsTheUsersPlaceAndSizeAcrossHideShowAndReset) {
  DesktopRig rig(Guest("count_then_break"));
  ASSERT_TRUE(rig.desktop.Start());
  Emu& emu = rig.console();
  emu.show();
  const QRect mine(130, 90, 520, 300);
  emu.setGeometry(mine);
  emu.hide();
  emu.show();
  EXPECT_EQ(emu.geometry(), mine);
  QTest::mouseClick(&emu.Check1(TReset), Qt::LeftButton);
  emu.show();
  EXPECT_EQ(emu.geometry(), mine);
  EXPECT_EQ(emu.Log().geometry(), QRect(0, emu.Log().y(), 520, 300 - emu.Log().y()));
}

TEST(ConsoleGeometry, IsRememberedForTheNextRun) {
  const QRect mine(140, 100, 480, 260);
  {
    DesktopRig rig(Guest("count_then_break"));
    ASSERT_TRUE(rig.desktop.Start());
    rig.console().setGeometry(mine);
  }
  QtHost host;
  Player player(host, ZAVIK_DESKTOP, Guest("count_then_break"));
  Desktop desktop(host, player);
  ASSERT_TRUE(desktop.Start());
  EXPECT_EQ(desktop.Console().geometry(), mine);
}

}  // namespace
}  // namespace zavik::test
