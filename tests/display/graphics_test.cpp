// Graphics boxes, ImageDraw and LineDraw: the pixel conversions of both channel orders,
// views into larger buffers, line skips, clipping, unsupported depths and bad boxes.
#include "display/commands.h"
#include "display_rig.h"

namespace zavik::test {
namespace {

// The ImageDraw colour of a depth-2 pixel value: red in the high five bits.
Rgb ImageColourOf(uint32_t v) {
  // Each channel is stretched to eight bits with integer division: 31 * 33 / 4 and 63 * 65 / 16
  // both give 255, while 16 in five bits gives 132.
  return MakeRgb(static_cast<int>(((v >> 11) & 0x1F) * 33 / 4), static_cast<int>(((v >> 5) & 0x3F) * 65 / 16),
                 static_cast<int>((v & 0x1F) * 33 / 4));
}

// The constructor opens the window with its record at RecordAt, which the boxes then name. Content
// starts at surface pixel (8, 29), so the expected positions are content positions plus that
// offset.
class GraphicsTest : public DisplayTest {
 protected:
  GraphicsTest() { OpenWindow(200, 120); }
  // GraphicsBoxOpen options, box, depth, fill, buffer w x h, (view w x h), x, y, window record.
  void Open(uint32_t options, uint32_t depth, uint32_t fill, uint32_t w, uint32_t h, uint32_t x = 0, uint32_t y = 0,
            std::vector<uint32_t> view = {}) {
    std::vector<uint32_t> list = {0x30, options, BoxAt, depth, fill, w, h};
    list.insert(list.end(), view.begin(), view.end());
    list.insert(list.end(), {x, y, RecordAt});
    Run(list);
  }
  // ImageDraw of one pixel at content (0, 0) from SourceAt, through a box on the window.
  Rgb DrawOne(uint32_t depth, const std::string& bytes) {
    PokeBytes(SourceAt, bytes);
    Run({0x4C, depth, BoxAt, 0, 0, 1, 1, 0, SourceAt, 15});
    return Pixel(8, 29);
  }
};

TEST_F(GraphicsTest, OpeningFillsTheBufferAndShowsIt) {
  Open(0, 1, 0x0C, 4, 2);
  for (int y = 29; y <= 30; ++y)
    for (int x = 8; x <= 11; ++x) EXPECT_EQ(Pixel(x, y), Palette(12)) << x << "," << y;
  EXPECT_EQ(Pixel(12, 29), SurfaceBackground);
  EXPECT_EQ(Pixel(8, 31), SurfaceBackground);
  EXPECT_EQ(Peek32(BoxAt + 48), 4u);
  EXPECT_EQ(Peek32(BoxAt + 24), 4u);
  // Pixels start 64 bytes into the box record. At one byte each, 4 x 2 of them end at offset 7,
  // and the byte after must stay untouched.
  EXPECT_EQ(Peek8(BoxAt + 64 + 7), 0x0C);
  EXPECT_EQ(Peek8(BoxAt + 64 + 8), 0x00);
}

// At depths 2 and 4 a box takes red from the low bits and ImageDraw from the higher ones. The
// bytes 10 42 are the value 0x4210, with fields 8, 16 and 16 from the top: a box reads red 16 and
// blue 8, ImageDraw the reverse.
TEST_F(GraphicsTest, PixelConversionsOfBothChannelOrders) {
  struct Case {
    uint32_t depth;
    std::string pixel;
    Rgb box, image;
  };
  const Case cases[] = {
      {1, "\x1C", 0x0000FF, 0x0000FF},                                    // palette entry 12, high bits ignored
      {2, std::string("\x00\xF8", 2), 0x0000FF, 0xFF0000},
      {2, std::string("\x1F\x00", 2), 0xFF0000, 0x0000FF},
      {2, std::string("\xE0\x07", 2), 0x00FF00, 0x00FF00},
      {2, std::string("\x10\x42", 2), MakeRgb(16 * 33 / 4, 16 * 65 / 16, 8 * 33 / 4), MakeRgb(8 * 33 / 4, 16 * 65 / 16, 16 * 33 / 4)},
      {4, std::string("\x10\x20\x30\x00", 4), 0x102030, 0x302010},
      {4, std::string("\x10\x20\x30\xFF", 4), 0x102030, 0x302010},
  };
  for (const Case& c : cases) {
    // The pixel is poked before the opening, which then shows it as it stands. The box's colour
    // has to be checked before DrawOne, which paints the same surface pixel.
    PokeBytes(BoxAt + 64, c.pixel);
    Open(0x1000, c.depth, 0, 1, 1);  // pixels left as they are
    EXPECT_EQ(Pixel(8, 29), c.box) << "box depth " << c.depth;
    EXPECT_EQ(DrawOne(c.depth, c.pixel), c.image) << "ImageDraw depth " << c.depth;
  }
}

TEST_F(GraphicsTest, AViewIntoALargerBufferTakesRowsAStrideApart) {
  // Each byte is its row plus its column in the 100-wide buffer. Row 1 of the view must begin with
  // value 1 at byte 100; stepping by the view's width would find value 10 at byte 10.
  for (int i = 0; i < 100 * 12; ++i) Poke8(BoxAt + 64 + i, static_cast<uint8_t>((i / 100) + (i % 100)));
  Open(0x1002, 1, 0, 100, 100, 0, 0, {10, 10});
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) ASSERT_EQ(Pixel(8 + j, 29 + i), Palette((i + j) & 15)) << i << "," << j;
  EXPECT_EQ(Pixel(18, 29), SurfaceBackground);
}

TEST_F(GraphicsTest, DepthTwoAndFourFillsWriteWholePixels) {
  // A depth-2 fill keeps the low 16 bits, 0x2345, stored low byte first. Three pixels fill offsets
  // 64 to 69, so 70 stays zero.
  Open(0, 2, 0x12345, 3, 1);
  EXPECT_EQ(Peek8(BoxAt + 64), 0x45);
  EXPECT_EQ(Peek8(BoxAt + 65), 0x23);
  EXPECT_EQ(Peek8(BoxAt + 69), 0x23);
  EXPECT_EQ(Peek8(BoxAt + 70), 0x00);
  Open(0x8000, 4, 0xA1B2C3D4, 2, 1);  // no drawing at opening
  EXPECT_EQ(Peek32(BoxAt + 68), 0xA1B2C3D4u);
}

TEST_F(GraphicsTest, AnUnknownDepthAtOpeningEndsTheProgram) {
  Open(0, 3, 0, 4, 4);
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "不明な色数です。\nmode:3h");
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 1);
}

TEST_F(GraphicsTest, AnUnknownDepthWithPixelsKeptDrawsNothing) {
  const std::vector<uint32_t> before = PixelsOf(Scr());
  Open(0x1000, 3, 0, 4, 4);
  EXPECT_TRUE(host().boxes.empty());
  EXPECT_EQ(PixelsOf(Scr()), before);
}

TEST_F(GraphicsTest, ImageDrawSkipsBytesAfterEachRow) {
  Open(0x8000, 1, 0, 1, 1);
  // Two 0x0E bytes stand between the rows and would show up as palette entry 14 if they weren't
  // skipped. The 3 x 2 image also lies outside the 1 x 1 box, which doesn't clip it.
  PokeBytes(SourceAt, std::string("\x01\x02\x03\x0E\x0E\x04\x05\x06", 8));
  Run({0x4C, 1, BoxAt, 10, 20, 3, 2, 2, SourceAt, 15});
  const int expected[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Pixel(18 + j, 49 + i), Palette(expected[i][j]));
}

TEST_F(GraphicsTest, ImageDrawWithAnUnknownDepthTellsAndGoesOn) {
  Open(0x8000, 1, 0, 1, 1);
  // The refused command must still take its parameters, or the line after it would be misread.
  // Eighteen words and the closing zero put EBX at ListAt + 19 * 4.
  const uint32_t ebx = Run({0x4C, 5, BoxAt, 0, 0, 1, 1, 0, SourceAt, 15, 0x54, 0, BoxAt, 9, 0, 0, 5, 0});
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "画像描画:未対応の色深度です。\nmode:5");
  EXPECT_EQ(ebx, static_cast<uint32_t>(ListAt + 19 * 4));
  EXPECT_EQ(Pixel(12, 29), Palette(9)) << "the line after it was drawn";
}

TEST_F(GraphicsTest, LinesLeaveOutTheirEndPoint) {
  Open(0x8000, 1, 0, 1, 1);
  Run({0x54, 0, BoxAt, 0x1A, 0, 0, 3, 3});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pixel(8 + i, 29 + i), Palette(10));
  EXPECT_EQ(Pixel(11, 32), SurfaceBackground);
}

TEST_F(GraphicsTest, RedrawRegionsAreClippedToTheView) {
  Open(0x8000, 1, 0x0B, 4, 4);
  const std::vector<uint32_t> before = PixelsOf(Scr());
  p().Enter([&] {
    // Columns 4 and -1 are the first ones outside the 4-wide view, so nothing may be drawn. The
    // buffer hasn't been shown yet, so a stray redraw would leave colour 11 on the surface.
    RedrawGraphicsBox(p(), BoxAt, 4, 0, 1, 1);
    RedrawGraphicsBox(p(), BoxAt, -1, 0, 1, 1);
  });
  EXPECT_EQ(PixelsOf(Scr()), before);
  p().Enter([&] { RedrawGraphicsBox(p(), BoxAt, 2, 2, 50, 50); });
  EXPECT_EQ(Pixel(10, 31), Palette(11));
  EXPECT_EQ(Pixel(11, 32), Palette(11));
  EXPECT_EQ(Pixel(9, 31), SurfaceBackground);
  EXPECT_EQ(Pixel(12, 31), SurfaceBackground);
}

TEST_F(GraphicsTest, FlushEndsTheProgram) {
  Run({0x58, 0x4123});
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 1);
  EXPECT_TRUE(host().boxes.empty());
}

TEST_F(GraphicsTest, FlushOfOtherOptionsTellsAndShutsDown) {
  Run({0x58, 0x2001});
  ASSERT_EQ(host().boxes.size(), 1u);
  EXPECT_EQ(host().boxes[0], "このグラフィックボックスフラッシュ関係には対応していません\napi=0x58\nopt=0x2001");
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 0);
}

// A row that runs past the end of data memory reads what lies inside and 0 beyond, pixel
// by pixel; offsets wrap modulo 2^32 into the memory again.
TEST_F(GraphicsTest, ImageDrawRowsAcrossTheEndOfMemory) {
  Open(0x8000, 1, 0, 1, 1);
  const uint32_t size = p().cpu.DataMemory.size;
  PokeBytes(static_cast<int32_t>(size - 6), std::string("\x11\x22\x33\x00\x44\x55", 6));
  PokeBytes(0, std::string("\x66\x77\x88\x00", 4));
  struct Case {
    const char* name;
    uint32_t depth, source;
    int width;
    std::vector<Rgb> pixels;
  };
  // From size - 6, the first pixel is 11 22 33 00, the second has 44 55 and two zeros for the
  // bytes beyond, and the third is all zeros: the 0x66 at offset 0 doesn't follow the end
  // directly. From 0xFFFFFFFC, the second pixel's offset is 2^32, which wraps to 0.
  const Case cases[] = {
      {"depth 4 across the end", 4, size - 6, 3, {0x332211, 0x005544, 0x000000}},
      {"depth 2 across the end", 2, size - 2, 2, {ImageColourOf(0x5544), 0}},
      {"depth 4 wrapping to 0", 4, 0xFFFFFFFCu, 2, {0, 0x887766}},
  };
  for (const Case& c : cases) {
    Run({0x4C, c.depth, BoxAt, 0, 0, static_cast<uint32_t>(c.width), 1, 0, c.source, 15});
    for (int j = 0; j < c.width; ++j) EXPECT_EQ(Pixel(8 + j, 29), c.pixels[static_cast<size_t>(j)]) << c.name << " pixel " << j;
  }
}

TEST_F(GraphicsTest, BadBoxesAndHugeSizesNeverCrash) {
  const uint32_t size = p().cpu.DataMemory.size;
  // Buffers that run past the end of data memory, or wholly outside it.
  Run({0x30, 0, size - 16, 4, 7, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, RecordAt});
  Run({0x30, 0, 0xFFFFFF00u, 1, 7, 100, 100, 0, 0, RecordAt});
  // Views and positions far off the surface.
  Open(0x1002, 4, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x80000000u, 0x7FFFFFFF, {0x7FFFFFFF, 0x7FFFFFFF});
  Run({0x4C, 4, BoxAt, 0x80000000u, 0x80000000u, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0xFFFFFFF0u, 15});
  // These sizes ask for about 2^62 pixels, far too many to walk one by one, so the test finishes
  // only if the work is limited to what can be visible.
  Run({0x4C, 2, BoxAt, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0, size - 2, 15});
  Run({0x54, 0, BoxAt, 1, 0x80000000u, 0x80000000u, 0x7FFFFFFF, 0x7FFFFFFF});
  // A box whose record names no open window.
  Poke32(0x80, 12);
  Run({0x30, 0, BoxAt, 1, 3, 4, 4, 0, 0, 0x80});
  Run({0x54, 0, BoxAt, 1, 0, 0, 5, 5});
  EXPECT_FALSE(p().Ended());
}

}  // namespace
}  // namespace zavik::test
