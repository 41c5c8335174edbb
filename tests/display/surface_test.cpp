// The surface's own pixel routines: end points, corners, clipping, XOR copies and resizing.
#include <gtest/gtest.h>

#include <climits>

#include <functional>

#include "display/glyphs.h"
#include "display/surface.h"

namespace zavik {
namespace {

// Draws on small surfaces and judges the result by counting pixels of one colour and probing
// single points. Most tests start from a fresh surface filled with Bg and draw in Ink, so a count
// shows both missing and stray pixels. Lines stop before their end point, while rectangles include
// both corners, and the expected counts rest on that difference.
constexpr Rgb Bg = SurfaceBackground, Ink = 0x112233;

int CountInk(const Surface& s, Rgb colour = Ink) {
  int n = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) n += s.GetPixel(x, y) == colour;
  return n;
}

TEST(Surface, LinesLeaveOutTheirEndPoint) {
  struct Case {
    int x0, y0, x1, y1;
    int pixels;
    int lastX, lastY;  // the last pixel drawn
  };
  // The count is the larger of the two distances: 0,0 to 10,3 draws 10 pixels and ends at 9,3,
  // since 2.7 rounds to 3. A line of no length draws nothing, and its -1 values are not read.
  const Case cases[] = {
      {2, 3, 9, 3, 7, 8, 3},   {9, 3, 2, 3, 7, 3, 3},   {4, 1, 4, 6, 5, 4, 5},
      {1, 1, 6, 6, 5, 5, 5},   {6, 1, 1, 6, 5, 2, 5},   {0, 0, 10, 3, 10, 9, 3},
      {5, 5, 5, 5, 0, -1, -1},
  };
  for (const Case& c : cases) {
    Surface s(16, 16);
    s.Line(c.x0, c.y0, c.x1, c.y1, Ink);
    EXPECT_EQ(CountInk(s), c.pixels) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_EQ(s.GetPixel(c.x1, c.y1), Bg);
    if (c.pixels) {
      EXPECT_EQ(s.GetPixel(c.x0, c.y0), Ink);
      EXPECT_EQ(s.GetPixel(c.lastX, c.lastY), Ink);
    }
  }
}

TEST(Surface, RectanglesIncludeBothCornersInAnyOrder) {
  Surface s(16, 16);
  s.FillRect(7, 6, 3, 2, Ink);
  EXPECT_EQ(CountInk(s), 5 * 5);
  EXPECT_EQ(s.GetPixel(3, 2), Ink);
  EXPECT_EQ(s.GetPixel(7, 6), Ink);
  Surface r(16, 16);
  r.Rect(1, 1, 4, 3, Ink);
  // The top and bottom rows give 4 pixels each, and the one row between them gives its two sides.
  EXPECT_EQ(CountInk(r), 4 * 2 + 1 * 2);
  EXPECT_EQ(r.GetPixel(2, 2), Bg);
}

TEST(Surface, FarCoordinatesAreClippedWithoutOverflow) {
  Surface s(32, 8);
  // The distance between these ends does not fit in an int, yet exactly the 32 visible columns
  // must be drawn.
  s.Line(INT_MIN, 4, INT_MAX, 4, Ink);
  EXPECT_EQ(CountInk(s), 32);
  Surface d(32, 32);
  d.Line(-1000000000, -1000000000, 1000000000, 1000000000, Ink);
  EXPECT_EQ(CountInk(d), 32);
  EXPECT_EQ(d.GetPixel(31, 31), Ink);
  Surface f(8, 8);
  f.FillRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, Ink);
  // All four sides of this outline lie off the surface, so the filled inside stays untouched.
  f.Rect(-5, -5, 100, 100, 0);
  EXPECT_EQ(CountInk(f), 64);
  f.SetPixel(-1, 0, 0);
  f.SetPixel(8, 0, 0);
  EXPECT_EQ(f.GetPixel(-1, 0), 0u);
  EXPECT_EQ(CountInk(f), 64);
}

TEST(Surface, XorBlockCombinesAndClips) {
  Surface font(16, 16, 0x000000);
  font.FillRect(0, 0, 7, 12, 0xFFFFFF);
  Surface s(10, 10, 0x0000FF);
  // The block covers columns 5 to 12 and rows -2 to 10, of which 5 to 9 and 0 to 9 are visible.
  // White over blue gives 0xFF ^ 0xFFFFFF = 0xFFFF00.
  s.XorBlock(5, -2, font, 0, 0, 8, 13);
  EXPECT_EQ(s.GetPixel(5, 0), 0xFFFF00u);
  EXPECT_EQ(s.GetPixel(9, 9), 0xFFFF00u);
  EXPECT_EQ(s.GetPixel(4, 0), 0x0000FFu);
  s.XorBlock(5, -2, font, 0, 0, 8, 13);
  EXPECT_EQ(CountInk(s, 0x0000FF), 100) << "XOR twice restores";
  // Only a 4 by 4 corner of this block lies in the source, and it is black, so the XOR changes
  // nothing.
  s.XorBlock(0, 0, font, 12, 12, 8, 8);  // partly outside the source
  EXPECT_EQ(CountInk(s, 0x0000FF), 100);
}

// Every routine that changes pixels counts a change, so the desktop repaints after it.
TEST(Surface, EveryDrawingCountsAChange) {
  const Surface font(16, 16, 0xFFFFFF);
  Glyph dot;
  dot.runs = {{0, 0, 1}};
  dot.right = dot.bottom = 1;
  struct Case {
    const char* name;
    std::function<void(Surface&)> draw;
  };
  // In the case cut by the edge, the dot at -1 lies wholly outside; the second draw at 0 puts it
  // on the surface.
  const Case cases[] = {
      {"pixel", [](Surface& s) { s.SetPixel(1, 1, Ink); }},
      {"line", [](Surface& s) { s.Line(0, 0, 5, 3, Ink); }},
      {"rectangle", [](Surface& s) { s.Rect(1, 1, 4, 4, Ink); }},
      {"fill", [](Surface& s) { s.FillRect(1, 1, 4, 4, Ink); }},
      {"glyph", [&](Surface& s) { s.DrawGlyph(2, 2, dot, Ink); }},
      {"glyph cut by the edge", [&](Surface& s) { s.DrawGlyph(-1, 2, dot, Ink); s.DrawGlyph(0, 2, dot, Ink); }},
      {"xor", [&](Surface& s) { s.XorBlock(0, 0, font, 0, 0, 4, 4); }},
      {"resize", [](Surface& s) { s.Resize(9, 9); }},
  };
  for (const Case& c : cases) {
    Surface s(8, 8);
    // The count is compared with its value just before drawing, so the test does not depend on
    // where a new surface starts.
    const uint64_t before = s.Changes();
    c.draw(s);
    EXPECT_GT(s.Changes(), before) << c.name;
  }
}

TEST(Surface, ResizeKeepsTheDrawingAndCapsTheSize) {
  Surface s(4, 4);
  s.SetPixel(3, 3, Ink);
  s.Resize(8, 6);
  EXPECT_EQ(s.GetPixel(3, 3), Ink);
  EXPECT_EQ(s.GetPixel(7, 5), Bg);
  // Sizes are held between 1 and MaxSurfaceSide, so a huge width and a negative height still leave
  // a usable surface.
  s.Resize(1 << 30, -5);
  EXPECT_EQ(s.Width(), MaxSurfaceSide);
  EXPECT_EQ(s.Height(), 1);
}

}  // namespace
}  // namespace zavik
