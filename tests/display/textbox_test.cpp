// Text boxes: the record and cells in guest memory, the frame rings, drawing from the font
// bitmap and in the text font, PutString's string forms, title boxes, and bad boxes.
#include "display/commands.h"
#include "display_rig.h"

namespace zavik::test {
namespace {

constexpr uint32_t ByteMode = 0xC0, CodeMode = 0;

class TextboxTest : public DisplayTest {
 protected:
  TextboxTest() { OpenWindow(200, 120); }
  // TextboxOpen options, box, colour, columns, rows, x, y, window record, mode, fill.
  void Open(uint32_t options, uint32_t colour, uint32_t columns, uint32_t rows, uint32_t mode, uint32_t fill = 0x20,
            uint32_t x = 0, uint32_t y = 0, int32_t box = BoxAt) {
    Run({0x28, options, static_cast<uint32_t>(box), colour, columns, rows, x, y, RecordAt, mode, fill});
  }
  int32_t Cell(int index) { return BoxAt + 64 + 8 * index; }
  // PutString of 32-bit codes given inline (options bit 0: the background given).
  uint32_t Put(uint32_t options, uint32_t column, uint32_t row, uint32_t fore, uint32_t back,
               const std::vector<uint32_t>& codes) {
    std::vector<uint32_t> list = {0x40, options, column, row, BoxAt, fore, back, static_cast<uint32_t>(codes.size())};
    list.insert(list.end(), codes.begin(), codes.end());
    return Run(list);
  }
  // Pixels of `colour` in the rectangle from (x0, y0) to (x1, y1), both included.
  int Count(int x0, int y0, int x1, int y1, Rgb colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += Pixel(x, y) == colour;
    return n;
  }
};

TEST_F(TextboxTest, OpeningWritesTheRecordTheCellsAndTheThreeRings) {
  Open(1, 0, 10, 2, ByteMode);
  EXPECT_EQ(Peek32(BoxAt + 8), 0x454D454Bu);  // "KEME"
  EXPECT_EQ(Peek32(BoxAt + 12), 0x3030454Bu); // "KE00"
  EXPECT_EQ(Peek32(BoxAt + 24), 10u);
  EXPECT_EQ(Peek32(BoxAt + 44), ByteMode);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Peek32(Cell(i)), 0x01000020u) << i;  // the fill code, drawn
    EXPECT_EQ(Peek8(Cell(i) + 4), 0x0F) << i;
    EXPECT_EQ(Peek8(Cell(i) + 6), 0x00) << i;
  }
  struct Ring { int x0, y0, x1, y1; Rgb colour; };
  for (const Ring& r : {Ring{7, 28, 88, 61, Palette(0)}, Ring{6, 27, 89, 62, Palette(7)}, Ring{5, 26, 90, 63, Palette(8)}}) {
    EXPECT_EQ(Pixel(r.x0, r.y0), r.colour);
    EXPECT_EQ(Pixel(r.x1, r.y1), r.colour);
    EXPECT_EQ(Pixel(r.x0, r.y1), r.colour);
    EXPECT_EQ(Pixel((r.x0 + r.x1) / 2, r.y0), r.colour);
  }
  EXPECT_EQ(Pixel(4, 25), SurfaceBackground);
  EXPECT_EQ(Count(8, 29, 87, 60, 0x000000), 80 * 32);  // blank black cells
}

TEST_F(TextboxTest, AFillCodeWithLowBitsStopsTheProgram) {
  Open(1, 0, 10, 2, ByteMode, 0x21);
  EXPECT_NE(LogText().find("TextboxOpen: Textbox.Left Error!"), std::string::npos);
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 1);
}

TEST_F(TextboxTest, ByteCellsCopyTheGlyphFromTheFontBitmapByExclusiveOr) {
  ASSERT_TRUE(p().disp.FontBitmapLoaded) << "zavik.bmp beside zavik-run";
  Open(1, 0, 4, 1, ByteMode, 0, 16, 8);
  Put(1, 0, 0, 15, 2, {'A'});
  const Surface& font = p().disp.FontBitmap;
  const int left = 16 + 8, top = 8 + 29;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const Rgb glyph = (y >= 1 && y <= 13) ? font.GetPixel(8 * 4 + x, 16 * 1 + y - 1) : 0;
      ASSERT_EQ(Pixel(left + x, top + y), glyph ^ Palette(2)) << x << "," << y;
    }
  EXPECT_GT(Count(left, top, left + 7, top + 15, 0xFFFFFF ^ Palette(2)), 10);
}

TEST_F(TextboxTest, WithoutAFontBitmapByteCellsArePrintedInTheirColour) {
  p().Enter([&] { LoadFontBitmap(p(), TempDir("none") + "/missing.bmp"); });
  EXPECT_FALSE(p().disp.FontBitmapLoaded);
  Open(1, 0, 4, 1, ByteMode);
  Put(1, 0, 0, 14, 0, {'A'});
  EXPECT_GT(Count(8, 29, 15, 44, Palette(14)), 5);
  EXPECT_EQ(Count(8, 29, 15, 44, Palette(14)) + Count(8, 29, 15, 44, Palette(0)), 8 * 16);
}

TEST_F(TextboxTest, TheShippedFontBitmapLoads) {
  p().Enter([&] { LoadFontBitmap(p(), std::string(ZAVIK_BUILD_DIR) + "/zavik.bmp"); });
  ASSERT_TRUE(p().disp.FontBitmapLoaded);
  const Surface& font = p().disp.FontBitmap;
  EXPECT_EQ(font.Width(), 512);
  EXPECT_EQ(font.Height(), 256);
  int ink = 0, below = 0;
  for (int ch : {0x41, 0x5C, 0xB1}) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) (y < 13 ? ink : below) += font.GetPixel(8 * (ch >> 4) + x, 16 * (ch & 15) + y) != 0;
  }
  EXPECT_GT(ink, 30);
  EXPECT_EQ(below, 0) << "glyphs use 13 rows";
}

TEST_F(TextboxTest, PutStringStringForms) {
  Open(0, 0, 10, 2, ByteMode);
  // Options 0x1000: inline bytes, one doubleword for three of them.
  PokeBytes(ListAt, std::string());
  std::vector<uint32_t> list = {0x40, 0x1000, 0, 0, BoxAt, 14, 0, 0x0 /* base */, 3, 0x00434241, 0};
  EXPECT_EQ(Run(list), static_cast<uint32_t>(ListAt + 11 * 4));
  EXPECT_EQ(Peek8(Cell(0)), 'A');
  EXPECT_EQ(Peek8(Cell(2)), 'C');
  EXPECT_EQ(Peek32(Cell(1) + 4), 14u);  // foreground, box colour 0 behind it
  // Options 0: three 32-bit codes, 12 bytes.
  EXPECT_EQ(Put(0, 3, 0, 1, 0, {'x', 'y', 'z'}), static_cast<uint32_t>(ListAt + 12 * 4));
  EXPECT_EQ(Peek8(Cell(5)), 'z');
  // Options bit 14: the string elsewhere; size 2 with a base.
  PokeBytes(SourceAt, std::string("\x01\x00\x02\x00", 4));
  Run({0x40, 0x6000, 0, 1, BoxAt, 7, 0, 0x40, 2, SourceAt, 15});
  EXPECT_EQ(Peek8(Cell(10)), 0x41);
  EXPECT_EQ(Peek8(Cell(11)), 0x42);
}

TEST_F(TextboxTest, ALongStringRunsOnButOnlyItsRowIsRedrawn) {
  Open(0, 0, 10, 2, ByteMode);
  Put(0, 8, 0, 15, 0, {'a', 'b', 'c', 'd', 'e'});
  EXPECT_EQ(Peek8(Cell(8) + 3), 1);
  EXPECT_EQ(Peek8(Cell(9) + 3), 1);
  for (int i = 10; i < 13; ++i) {
    EXPECT_EQ(Peek8(Cell(i)), 'a' + i - 8);
    EXPECT_EQ(Peek8(Cell(i) + 3), 0) << "cell " << i << " waits for a redraw";
  }
}

TEST_F(TextboxTest, LengthZeroLogsAndPauses) {
  Open(0, 0, 10, 2, ByteMode);
  Put(0, 0, 0, 15, 0, {});
  EXPECT_NE(LogText().find("PutString:Length Error!"), std::string::npos);
  EXPECT_FALSE(p().con.Check1[TEmu]);
  EXPECT_FALSE(p().Ended());
}

TEST_F(TextboxTest, CharacterSizeThreeEndsBeforeAnyCellIsWritten) {
  Open(0, 0, 10, 2, ByteMode);
  Run({0x40, 0x3000 | 0x4000, 0, 0, BoxAt, 15, 0, 0, 2, SourceAt, 15});
  EXPECT_TRUE(p().Ended());
  EXPECT_EQ(p().ExitStatus(), 1);
  EXPECT_EQ(Peek32(Cell(0)), 0x01000020u);
}

TEST_F(TextboxTest, FontCodesSingleAndDoubleWidth) {
  Open(1, 0, 10, 2, CodeMode, 0, 0, 0);
  Put(1, 0, 0, 15, 0, {0x41, 0x4E41});
  // Both codes draw the letter A: the two cells look the same.
  int ink = 0;
  for (int y = 29; y < 45; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Pixel(8 + x, y), Pixel(16 + x, y));
      ink += Pixel(8 + x, y) == 0xFFFFFF;
    }
  EXPECT_GT(ink, 5);
  // 0x636 is the pair 0x82 0xA0, a double-width character over cells 4 and 5.
  Put(1, 4, 0, 15, 0, {0x636, 0x637});
  EXPECT_GT(Count(40, 29, 47, 44, 0xFFFFFF), 3);
  EXPECT_GT(Count(48, 29, 55, 44, 0xFFFFFF), 3);
  EXPECT_EQ(Peek8(Cell(4) + 3), 1);
  EXPECT_EQ(Peek8(Cell(5) + 3), 0) << "the right half is stepped over";
}

TEST_F(TextboxTest, TitleBoxDrawsOnTheBarAndSetsTheCaption) {
  Open(0x1000, 0, 4, 1, ByteMode, 0x20, 50, 50);
  EXPECT_EQ(Slot(0).titleBox, BoxAt);
  Run({0x40, 0x1000, 0, 0, BoxAt, 0, 0, 0, 2, 0x00004B4F});  // "OK"
  p().Enter([&] { DrawFrame(p(), 0); });
  EXPECT_EQ(Slot(0).form->Caption(), "OK  ");
  EXPECT_EQ(Pixel(24, 4), Palette(4));
  EXPECT_GT(Count(24, 4, 39, 19, Palette(15)), 10);
  EXPECT_EQ(Pixel(58, 79), SurfaceBackground) << "x and y play no part";
}

// Cells too far off the surface to show are not drawn, but each is marked as a drawn cell
// is (the marks are the application's to read), double-width characters stepping over the
// cell after them: a box off every edge, or straddling the right one, marks what a box
// on the surface marks.
TEST_F(TextboxTest, CellsOffTheSurfaceAreMarkedAsDrawnOnes) {
  const std::vector<uint32_t> codes = {0x41, 0x636, 0x637, 0x42, 0x4E41, 0,     0x638,
                                       0x639, 0x43, 0x63A, 0x63B, 0x44, 0x63C, 0x63D};
  struct Place { const char* name; int32_t x, y; };
  // At the right edge the first eight cells lie near enough to show, the rest do not.
  const Place places[] = {{"on the surface", 0, 0}, {"straddling the right edge", Scr().Width(), 0},
                          {"far right", 100000, 0}, {"far left", -100000, 0},
                          {"far below", 0, 100000}, {"far above", 0, -100000}};
  for (const uint32_t mode : {ByteMode, CodeMode}) {
    std::vector<int> onSurface;
    for (const Place& at : places) {
      Open(1, 0, 14, 2, mode, 0, static_cast<uint32_t>(at.x), static_cast<uint32_t>(at.y));
      Put(1, 0, 0, 15, 0, codes);
      Put(1, 1, 1, 15, 0, codes);
      std::vector<int> marks;
      for (int i = 0; i < 28; ++i) marks.push_back(Peek8(Cell(i) + 3));
      if (onSurface.empty()) onSurface = marks;
      EXPECT_EQ(marks, onSurface) << at.name << ", mode " << mode;
    }
  }
}

TEST_F(TextboxTest, RegionsStartingOutsideDrawNothingAndLongOnesAreCut) {
  Open(0, 0, 4, 2, ByteMode);
  Poke32(Cell(0), 'Q');  // marked for drawing
  const std::vector<uint32_t> before = PixelsOf(Scr());
  p().Enter([&] {
    RedrawTextBox(p(), BoxAt, 4, 0, 1, 1);
    RedrawTextBox(p(), BoxAt, 0, -1, 1, 1);
  });
  EXPECT_EQ(PixelsOf(Scr()), before);
  Poke32(Cell(4), 'Q');
  p().Enter([&] { RedrawTextBox(p(), BoxAt, 0, 0, 100, 100); });
  EXPECT_EQ(Peek8(Cell(0) + 3), 1);
  EXPECT_EQ(Peek8(Cell(4) + 3), 1);
}

TEST_F(TextboxTest, BadBoxesNeverCrash) {
  const int32_t size = static_cast<int32_t>(p().cpu.DataMemory.size);
  // A box whose record names no open window: recorded, drawn nowhere, no title link.
  Poke32(0x80, 9);
  Run({0x28, 0x1001, BoxAt, 0, 4, 1, 0, 0, 0x80, ByteMode, 0});
  EXPECT_EQ(Slot(0).titleBox, 0);
  // Cells that run past the end of data memory; huge sizes.
  Open(1, 0, 0x7FFFFFFF, 0x7FFFFFFF, ByteMode, 0x20, 0, 0, size - 100);
  Open(1, 0, 0x10000, 0x10000, CodeMode, 0, 0xFFFF0000, 0x7FFFFFF0, BoxAt);
  Put(0, 0, 0x1000, 15, 0, {'a'});
  Run({0x40, 0x4000, 0, 0, BoxAt, 15, 0, 0x7FFFFFFF, SourceAt, 15});
  // A box wholly outside data memory, and one with a negative offset.
  Open(1, 0, 10, 10, ByteMode, 0x20, 0, 0, 0x7FFFFF00);
  Open(1, 0, 10, 10, ByteMode, 0x20, 0, 0, -8);
  p().Enter([&] { RedrawTextBox(p(), 0x7FFFFF00, 0, 0, 0, 0); });
  EXPECT_FALSE(p().Ended());
}

}  // namespace
}  // namespace zavik::test
