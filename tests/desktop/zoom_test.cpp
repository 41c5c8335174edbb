// The zoom of the application windows: its range, the remembered setting, the conversions
// between window and surface pixels, and the title bar's bottom on a zoomed window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <climits>

#include "desktop_rig.h"
#include "host/qt/zavik_win.h"
#include "host/qt/zoom.h"
#include "support/testkit.h"

namespace zavik::test {
namespace {

TEST(Zoom, AnyFactorIsHeldInsideOneToFour) {
  const struct {
    int asked, factor;
  } cases[] = {{INT_MIN, 1}, {-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {INT_MAX, 4}};
  for (const auto& c : cases) EXPECT_EQ(Zoom::Clamped(c.asked).Factor(), c.factor) << c.asked;
  EXPECT_EQ(Zoom().Factor(), 1);
}

TEST(Zoom, TheRememberedSettingIsANumberInRangeOrOneX) {
  const struct {
    const char* stored;
    QVariant value;
    int factor;
  } cases[] = {
      {"nothing", QVariant(), 1},
      {"3", QVariant(3), 3},
      {"the text 2", QVariant(QStringLiteral("2")), 2},
      {"9", QVariant(9), 4},
      {"0", QVariant(0), 1},
      {"-2", QVariant(-2), 1},
      {"a word", QVariant(QStringLiteral("large")), 1},
      {"an empty text", QVariant(QString()), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Zoom::FromSetting(c.value).Factor(), c.factor) << c.stored;
}

// Window coordinates round toward minus infinity: a window partly off the screen's left or
// top edge keeps its place in surface pixels.
TEST(Zoom, WindowPixelsBecomeTheSurfacePixelsUnderThem) {
  const struct {
    int factor, window, surface;
  } cases[] = {
      {1, -5, -5}, {1, 7, 7},  {2, 0, 0},   {2, 1, 0},   {2, -1, -1}, {2, -2, -1},
      {3, 8, 2},   {3, -4, -2}, {4, 15, 3}, {4, 16, 4}, {4, -16, -4}, {4, -17, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window << " at " << c.factor << "x");
    const Zoom zoom = Zoom::Clamped(c.factor);
    EXPECT_EQ(zoom.ToSurface(c.window), c.surface);
    EXPECT_EQ(zoom.ToSurface(QPoint(c.window, c.window)), QPoint(c.surface, c.surface));
  }
  // An update rectangle of the window: every surface pixel it touches, corners included.
  EXPECT_EQ(Zoom::Clamped(2).ToSurface(QRect(QPoint(3, 5), QPoint(10, 11))), QRect(QPoint(1, 2), QPoint(5, 5)));
  EXPECT_EQ(Zoom::Clamped(1).ToSurface(QRect(4, 6, 20, 30)), QRect(4, 6, 20, 30));
  // The screen the logic sees, and the window for a surface.
  EXPECT_EQ(Zoom::Clamped(3).ToSurface(QSize(1920, 1080)), QSize(640, 360));
  EXPECT_EQ(Zoom::Clamped(3).ToWindow(QSize(176, 117)), QSize(528, 351));
  EXPECT_EQ(Zoom::Clamped(4).ToWindow(-3), -12);
}

TEST(Zoom, APointerNamesTheSurfacePixelUnderIt) {
  const struct {
    int factor;
    QPointF at, surface;
  } cases[] = {
      // At 1x a fraction (a scaled screen) passes on: the content coordinate rounds it.
      {1, {10.6, -0.4}, {10.6, -0.4}},
      {2, {11.9, 0}, {5, 0}},
      {2, {-0.5, 1.99}, {-1, 0}},
      {3, {8.99, 9}, {2, 3}},
      {4, {-4, -4.01}, {-1, -2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x() << ", " << c.at.y() << " at " << c.factor << "x");
    EXPECT_EQ(Zoom::Clamped(c.factor).PointerToSurface(c.at), c.surface);
  }
}

ZavikWin* ShownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* win = qobject_cast<ZavikWin*>(w); win && win->Attached() && win->Slot() == 0 && win->isVisible())
      return win;
  return nullptr;
}

// On a 3x window the title bar's last surface row, 24, is window rows 72 to 74: a right
// press there opens the title bar's menu, one on row 75 is the application's.
TEST(ZoomedWindow, TheTitleBarEndsAtItsBottomSurfaceRow) {
  DesktopRig rig(Guest("signals_all"));
  ASSERT_TRUE(rig.desktop.Start());
  ASSERT_TRUE(DesktopRig::RunUntil([] { return ShownWindow() != nullptr; })) << rig.player.con.Log.Text();
  ZavikWin& window = *ShownWindow();
  window.SetZoom(Zoom::Clamped(3));
  int menus = 0;
  window.onTitleMenu = [&](QPoint) { ++menus; };
  const struct {
    int row, menus;
  } cases[] = {{72, 1}, {74, 2}, {75, 2}, {120, 2}};
  for (const auto& c : cases) {
    QTest::mousePress(&window, Qt::RightButton, Qt::NoModifier, QPoint(60, c.row));
    QTest::mouseRelease(&window, Qt::RightButton, Qt::NoModifier, QPoint(60, c.row));
    EXPECT_EQ(menus, c.menus) << "row " << c.row;
  }
}

}  // namespace
}  // namespace zavik::test
