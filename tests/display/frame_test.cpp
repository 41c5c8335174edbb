// The window frame's geometry: where the title bar's hit areas end, the surface around
// a content size, and that the hit areas lie on the frame that DrawFrame paints.
#include <cstdint>
#include <limits>

#include "display/frame.h"
#include "display_rig.h"

namespace zavik::test {
namespace {

// The surface of a window for content 160 x 80 is 176 pixels wide.
constexpr int W = 176;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(Frame, TheTitleBarsHitAreasEndAtTheirEdges) {
  const struct {
    const char* where;
    double x, y;
    bool bar, drag, arms, close;
  } cases[] = {
      {"the drag strip's top-left corner", 4, 4, true, true, false, false},
      {"left of the drag strip", 3.9, 10, true, false, false, false},
      {"above the drag strip", 80, 3.9, true, false, false, false},
      {"the drag strip's right end, X = W - 24", W - 24, 20.9, true, true, false, false},
      {"right of the drag strip", W - 23.9, 10, true, false, false, false},
      {"below the drag strip, Y = 21", 80, 21, true, false, false, false},
      {"the close column's left edge, X = W - 22", W - 22, 10, true, false, false, false},
      {"just inside the close button", W - 21.9, 10, true, false, true, true},
      {"the close button's right edge, X = W - 4", W - 4, 10, true, false, true, false},
      {"the close button's top edge, Y = 5", W - 10, 5, true, false, false, false},
      {"below the close button, Y = 21", W - 10, 21, true, false, true, false},
      {"the last part of the bar, Y just below 25", W - 10, 24.9, true, false, true, false},
      {"the first row below the bar, Y = 25", W - 10, 25, false, false, true, false},
      {"above the surface", 80, -100, true, false, false, false},
      {"not a number", NaN, NaN, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(frame::OnTitleBar(c.y), c.bar);
    EXPECT_EQ(frame::OnDragStrip(c.x, c.y, W), c.drag);
    EXPECT_EQ(frame::ArmsClose(c.x, c.y, W), c.arms);
    EXPECT_EQ(frame::OnCloseButton(c.x, c.y, W), c.close);
  }
}

TEST(Frame, TheSurfaceHoldsTheContentAndTheFrameWithoutOverflow) {
  const struct {
    int64_t content, width, height;
  } cases[] = {
      {160, 176, 197}, {0, 16, 37}, {-7, 9, 30}, {std::numeric_limits<int32_t>::max(), 2147483663LL, 2147483684LL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame::SurfaceWidth(c.content), c.width) << c.content;
    EXPECT_EQ(frame::SurfaceHeight(c.content), c.height) << c.content;
  }
  // The content origin, from the content's side and from the surface's.
  EXPECT_EQ(frame::SurfaceX(0), 8);
  EXPECT_EQ(frame::SurfaceY(0), 29);
  EXPECT_EQ(frame::ContentX(8.5), 0.5);
  EXPECT_EQ(frame::ContentY(28), -1);
}

// The hit areas on a window as DrawFrame paints it (content 160 x 80, active colours).
TEST_F(DisplayTest, TheHitAreasLieOnThePaintedFrame) {
  OpenWindow(160, 80);
  ASSERT_EQ(Scr().Width(), frame::SurfaceWidth(160));
  ASSERT_EQ(Scr().Height(), frame::SurfaceHeight(80));
  const Rgb bar = Palette(Slot(0).colours & 15);
  EXPECT_EQ(Pixel(frame::BarSampleX, frame::BarSampleY), bar);
  const int R = W - 1;
  for (int y = 0; y < frame::TitleBarBottom + 4; ++y) {
    for (int x = 0; x < W; ++x) {
      SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ")");
      // The drag strip is all bar.
      if (frame::OnDragStrip(x, y, W)) {
        EXPECT_EQ(Pixel(x, y), bar);
      }
      // The close button's face is inside the close area and outside the drag strip.
      const bool face = x >= R - 19 && x <= R - 7 && y >= 6 && y <= 16;
      if (face) {
        EXPECT_TRUE(frame::OnTitleBar(y) && frame::ArmsClose(x, y, W) && frame::OnCloseButton(x, y, W));
        EXPECT_FALSE(frame::OnDragStrip(x, y, W));
      }
      // The painted bar is title bar throughout.
      const bool painted = x >= frame::TitleBarInset && x <= R - frame::TitleBarInset && y >= frame::TitleBarInset &&
                           y <= frame::TitleBarLastRow;
      if (painted) {
        EXPECT_TRUE(frame::OnTitleBar(y));
      }
    }
  }
  // The content area is left to the application: DrawFrame paints none of it.
  for (int y = frame::ContentTop; y < Scr().Height() - frame::BorderBottom; ++y)
    for (int x = frame::ContentLeft; x < W - frame::BorderRight; ++x)
      ASSERT_EQ(Pixel(x, y), SurfaceBackground) << "(" << x << ", " << y << ")";
  // The caption cells sit on the painted bar's rows.
  EXPECT_GE(frame::CaptionTop, frame::TitleBarInset);
  EXPECT_LE(frame::CaptionTop + frame::CaptionCellHeight - 1, frame::TitleBarLastRow);
}

}  // namespace
}  // namespace zavik::test
