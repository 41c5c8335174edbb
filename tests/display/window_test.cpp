// The palette, window opening and geometry, the frame, activation colours and the
// title-bar actions.
#include <cmath>
#include <limits>

#include "display/commands.h"
#include "display/input.h"
#include "display/titlebar.h"
#include "display_rig.h"

namespace zavik::test {
namespace {

constexpr Rgb Light = 0xC6C6C6, Dark = 0x848484, Black = 0, White = 0xFFFFFF;

TEST_F(DisplayTest, PaletteHasSixteenEntriesWithLightGreyAtEight) {
  const Rgb expected[16] = {0x000000, 0x840000, 0x008400, 0x848400, 0x000084, 0x840084, 0x008484, 0x848484,
                            0xC4C4C4, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Palette(i), expected[i]) << "entry " << i;
}

TEST_F(DisplayTest, OpeningAWindowSizesCentresAndNamesIt) {
  Poke32(RecordAt, 0xDEADBEEF);
  host().screen = {1000, 700};
  OpenWindow(160, 80);
  WindowSlot& s = Slot(0);
  ASSERT_NE(s.hwnd, 0u);
  EXPECT_EQ(Peek32(RecordAt), 0u);  // the slot index
  EXPECT_EQ(Scr().Width(), 176);
  EXPECT_EQ(Scr().Height(), 117);
  EXPECT_EQ(s.form->ClientWidth(), 176);
  EXPECT_EQ(s.form->ClientHeight(), 117);
  EXPECT_TRUE(s.form->IsVisible());
  EXPECT_EQ(s.form->Left(), (1000 - 176) / 2);
  EXPECT_EQ(s.form->Top(), (700 - 117) / 2);
  EXPECT_EQ(s.colours, 0x0F04u);
  EXPECT_EQ(Pixel(50, 50), SurfaceBackground);

  OpenWindow(10, 10, RecordAt + 4);
  EXPECT_EQ(Peek32(RecordAt + 4), 1u);
  EXPECT_NE(Slot(1).hwnd, s.hwnd);
}

TEST_F(DisplayTest, FrameTitleBarAndCloseButtonArePixelExact) {
  OpenWindow(160, 80);
  const int R = 175, B = 116;
  // The outer ring: light grey top and left, black right and bottom.
  EXPECT_EQ(Pixel(0, 0), Light);
  EXPECT_EQ(Pixel(0, B), Black);       // the bottom line runs to x = 0 (ends at -1)
  EXPECT_EQ(Pixel(R, 0), Black);
  EXPECT_EQ(Pixel(R, B), Black);       // the right line leaves out its end, the bottom one covers it
  EXPECT_EQ(Pixel(50, 0), Light);
  // The inner ring: white top and left, dark grey right and bottom.
  EXPECT_EQ(Pixel(1, 1), White);
  EXPECT_EQ(Pixel(R - 2, 1), White);
  EXPECT_EQ(Pixel(R - 1, 1), Dark);    // the dark right edge reaches up to row 1
  EXPECT_EQ(Pixel(1, B - 1), Dark);
  EXPECT_EQ(Pixel(1, B - 2), White);
  EXPECT_EQ(Pixel(R - 1, B - 1), Dark);
  EXPECT_EQ(Pixel(2, 2), SurfaceBackground);
  // The title bar from (3, 3) to (172, 20), dark blue.
  EXPECT_EQ(Pixel(3, 3), Palette(4));
  EXPECT_EQ(Pixel(150, 20), Palette(4));
  EXPECT_EQ(Pixel(3, 21), SurfaceBackground);
  EXPECT_EQ(Pixel(2, 3), SurfaceBackground);
  // The close button: face (156, 6) to (168, 16), its edges, the doubled cross.
  EXPECT_EQ(Pixel(R - 19, 6), Light);
  EXPECT_EQ(Pixel(R - 7, 16), Light);
  EXPECT_EQ(Pixel(R - 20, 5), White);
  EXPECT_EQ(Pixel(R - 5, 5), Black);
  EXPECT_EQ(Pixel(R - 5, 18), Black);
  EXPECT_EQ(Pixel(R - 21, 18), Palette(4));  // left out: the line ends there
  EXPECT_EQ(Pixel(R - 20, 18), Black);
  EXPECT_EQ(Pixel(R - 6, 17), Dark);
  EXPECT_EQ(Pixel(R - 20, 17), White);       // the dark line leaves out its end point
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Pixel(R - 16 + i, 8 + i), Black) << i;   // (R-16, 8) .. (R-10, 14)
    EXPECT_EQ(Pixel(R - 9 - i, 14 - i), Black) << i;   // (R-9, 14) .. (R-15, 8)
    EXPECT_EQ(Pixel(R - 16 + i, 14 - i), Black) << i;
    EXPECT_EQ(Pixel(R - 9 - i, 8 + i), Black) << i;
  }
  EXPECT_EQ(Pixel(R - 9, 15), Light);  // end points are left out
  EXPECT_EQ(Pixel(R - 16, 7), Light);
  EXPECT_EQ(Pixel(R - 12, 8), Light);
}

TEST_F(DisplayTest, ActivationRecoloursTheTitleBarOfThatWindowOnly) {
  OpenWindow(40, 40);
  OpenWindow(40, 40, RecordAt + 4);
  p().Enter([&] {
    WindowActivated(p(), 1, false);
    WindowActivated(p(), 0, true);
  });
  EXPECT_EQ(Pixel(10, 10, 0), Palette(4));
  EXPECT_EQ(Pixel(10, 10, 1), Palette(7));
  EXPECT_EQ(Slot(1).colours, 0x0807u);
}

TEST_F(DisplayTest, ShortWindowsStayHidden) {
  OpenWindow(10, -7);
  EXPECT_FALSE(Slot(0).form->IsVisible());
  OpenWindow(10, -6, RecordAt + 4);
  EXPECT_TRUE(Slot(1).form->IsVisible());
  EXPECT_EQ(Scr(1).Height(), 31);
}

TEST_F(DisplayTest, HugeWindowsAreCutToTheLargestSurface) {
  OpenWindow(0x7FFFFFF0, 0x7FFFFFF0);
  EXPECT_EQ(Scr().Width(), MaxSurfaceSide);
  EXPECT_EQ(Scr().Height(), MaxSurfaceSide);
  OpenWindow(-100000, 5, RecordAt + 4);
  EXPECT_EQ(Scr(1).Width(), 1);
}

TEST_F(DisplayTest, ASeventeenthWindowOpensNothingAndTheListGoesOn) {
  for (int i = 0; i < 16; ++i) OpenWindow(8, 8, RecordAt + 4 * i);
  Poke32(0x200, 0x77);
  const uint32_t ebx = Run({0x20, 0x200, 0, 8, 8});
  EXPECT_EQ(ebx, static_cast<uint32_t>(ListAt + 6 * 4));  // past the four parameters and the end
  EXPECT_EQ(Peek32(0x200), 0x77u);
  EXPECT_FALSE(p().Ended());
}

TEST_F(DisplayTest, ExtendedOpenAnsweredYesSkipsItsParameters) {
  host().answerYes = true;
  // p5 with bit 1 set: p6, p7 and p8 follow.
  const uint32_t ebx = Run({0x20, RecordAt, 3, 20, 20, 2, 0, 0, 0});
  EXPECT_EQ(ebx, static_cast<uint32_t>(ListAt + 10 * 4));
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0],
            "ウィンドウの拡張オープンには現在対応していません。\n無視すると関連するシグナルを受け取れなくなり、\n"
            "永久ループに陥ったりする危険があります。\n無視しますか?");
  EXPECT_EQ(Slot(0).flags, 0u);
  EXPECT_FALSE(p().Ended());
}

TEST_F(DisplayTest, ExtendedOpenAnsweredNoEndsAtOnce) {
  Run({0x20, RecordAt, 1, 20, 20, 0, 0});
  ASSERT_EQ(host().boxes.size(), 2u);
  EXPECT_EQ(host().boxes[1], "ウィンドウ拡張オープンで中断されました。");
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 1);
}

class TitleBarTest : public DisplayTest {
 protected:
  TitleBarTest() { OpenWindow(160, 80); }
  void Down(double x, double y, int b = ButtonLeft) { p().Enter([&] { MouseDown(p(), 0, x, y, b); }); }
  void Move(double x, double y) { p().Enter([&] { MouseMove(p(), 0, x, y, 0); }); }
  void Up(double x, double y, int b = ButtonLeft) { p().Enter([&] { MouseUp(p(), 0, x, y, b); }); }
  const int W = 176;
};

TEST_F(TitleBarTest, APressOnTheFrameNeitherDragsNorArmsTheClose) {
  Down(2, 10);
  EXPECT_FALSE(p().disp.dragging);
  EXPECT_FALSE(p().disp.closePressed);
}

TEST_F(TitleBarTest, ReleasingOnTheArmedCloseButtonShutsDown) {
  Down(W - 10, 10);
  EXPECT_TRUE(p().disp.closePressed);
  Up(W - 10, 10);
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 0);
}

TEST_F(TitleBarTest, ReleasingOverTheBarDoesNotClose) {
  Down(W - 10, 10);
  Up(50, 10);
  EXPECT_FALSE(p().Ended());
  EXPECT_FALSE(p().disp.closePressed);
}

TEST_F(TitleBarTest, DraggingTheBarMovesTheWindowWithThePointer) {
  HostWindow& w = *Slot(0).form;
  const int left = w.Left(), top = w.Top();
  Down(50, 10);
  EXPECT_TRUE(p().disp.dragging);
  Move(60, 7);  // 10 right, 3 up from the press
  EXPECT_EQ(w.Left(), left + 10);
  EXPECT_EQ(w.Top(), top - 3);
  Up(50, 10);
  EXPECT_FALSE(p().disp.dragging);
  Move(80, 30);
  EXPECT_EQ(w.Left(), left + 10);
}

// Far-off pointer positions (as a script may give) move the window to a pinned place and
// never convert out of range.
TEST_F(TitleBarTest, FarPointerPositionsArePinned) {
  HostWindow& w = *Slot(0).form;
  Down(50, 10);
  const double far[] = {2147483648.0, -2147483649.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  for (const double v : far) {
    p().Enter([&] {
      TitleBarDrag(p(), Slot(0), v, v);
      TitleBarDrag(p(), Slot(0), v, v);
      TitleBarPress(p(), Slot(0), v, 10);
      TitleBarRelease(p(), Slot(0), 10, v);
    });
    EXPECT_LE(std::abs(w.Left()), 1 << 28) << v;
    EXPECT_LE(std::abs(w.Top()), 1 << 28) << v;
    p().disp.dragging = true;
  }
  EXPECT_FALSE(p().Ended());
}

TEST_F(TitleBarTest, MiddleClickOnTheTitleBarTogglesTheConsole) {
  ASSERT_FALSE(host().ConsoleVisible());
  Down(50, 10, ButtonMiddle);
  Up(50, 10, ButtonMiddle);
  EXPECT_TRUE(host().ConsoleVisible());
  Down(50, 10, ButtonMiddle);
  EXPECT_FALSE(host().ConsoleVisible());
  Down(50, 40, ButtonMiddle);  // below the title bar
  EXPECT_FALSE(host().ConsoleVisible());
}

TEST_F(DisplayTest, CloseAllWindowsFreesEverySlot) {
  OpenWindow(8, 8);
  OpenWindow(8, 8, RecordAt + 4);
  p().Enter([&] { CloseAllWindows(p()); });
  for (int i = 0; i < WindowSlots; ++i) {
    EXPECT_EQ(Slot(i).hwnd, 0u);
    EXPECT_FALSE(Slot(i).form);
  }
  OpenWindow(8, 8);
  EXPECT_NE(Slot(0).hwnd, 0u);
}

}  // namespace
}  // namespace zavik::test
