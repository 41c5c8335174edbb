// Printing in the window text font through the glyph cache: the pixels are those of
// drawing the character straight onto the surface with Qt, wherever it lands.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "display/glyphs.h"
#include "display/print.h"
#include "display/text_codec.h"
#include "host/qt/surface_image.h"
#include "host/qt/window_font.h"

namespace zavik {
namespace {

// A background of stripes, so that a pixel a print should leave alone shows if it is set.
Surface Striped(int w, int h) {
  // Columns 0, 3, 6 and so on are painted first, then rows 0, 5, 10 and so on over them; FillRect
  // includes both corners, so each stripe is one pixel wide.
  Surface s(w, h, 0x102030);
  for (int x = 0; x < w; x += 3) s.FillRect(x, 0, x, h - 1, 0xE0D0C0);
  for (int y = 0; y < h; y += 5) s.FillRect(0, y, w - 1, y, 0x336699);
  return s;
}

struct Sample {
  const char* name;
  std::string cp932;  // one byte or one pair
};

// Expects one or two bytes, as b[0] is read in either case. The casts keep bytes from 0x80 up from
// turning negative where char is signed.
char32_t CharacterOf(const std::string& b) {
  return b.size() == 1 ? DecodeCp932Byte(static_cast<uint8_t>(b[0]))
                       : DecodeCp932Pair(static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[1]));
}

const Sample Samples[] = {
    {"ascii W", "W"},          {"ascii g", "g"},         {"backslash", "\\"},        {"tilde", "~"},
    {"katakana a", "\xB1"},    {"katakana po", "\xDF"},  {"kanji a", "\x88\x9F"},   {"kanji moji", "\x8E\x9A"},
    {"kanji utsu", "\xE9\x4B"}, {"hiragana a", "\x82\xA0"}, {"full-width A", "\x82\x60"},
    {"full-width backslash", "\x81\x5F"}, {"full-width tilde", "\x81\x60"}, {"box corner", "\x84\xA1"},
};

struct Place {
  int x, y;
};
// Inside, and cut by each edge.
const Place Places[] = {{5, 5}, {-6, 3}, {4, -9}, {33, 7}, {10, 13}, {-20, -20}};

TEST(PrintThroughTheCache, EqualsDrawingStraightOntoTheSurface) {
  const QtWindowFont font;
  // One cache serves all the combinations, so a glyph stored for one colour or weight and wrongly
  // reused for another would show as a difference.
  GlyphCache cache;
  for (const bool bold : {false, true})
    for (const Sample& sample : Samples)
      for (const Place& at : Places)
        for (const Rgb colour : {Rgb{0xFFFFFF}, Rgb{0x000000}, Rgb{0x84FF00}}) {
          SCOPED_TRACE(std::string(sample.name) + (bold ? " bold" : "") + " at " + std::to_string(at.x) + "," +
                       std::to_string(at.y));
          const char32_t c = CharacterOf(sample.cp932);
          // The decoders return 0 for bytes that are no character, which would make the comparison
          // below meaningless.
          ASSERT_NE(c, 0u);
          Surface cached = Striped(40, 24);
          PrintCharacter(cached, cache, font, at.x, at.y, c, colour, bold);
          Surface direct = Striped(40, 24);
          // The image shares the surface's memory, so what the font draws into it lands in direct.
          QImage view = WritableSurfaceImage(direct);
          font.Draw(view, at.x, at.y, c, colour, bold);
          // A QImage can detach to a copy when written to. The drawing would then miss direct, and
          // the pixel comparison would say nothing about the font.
          ASSERT_EQ(view.constBits(), reinterpret_cast<const uchar*>(direct.Row(0))) << "drawn in place";
          ASSERT_TRUE(std::ranges::equal(cached.Pixels(), direct.Pixels()));
        }
}

// A renderer that counts its renders.
class CountingFont : public GlyphRenderer {
 public:
  Glyph Render(char32_t c, bool bold) const override {
    ++renders;
    return font.Render(c, bold);
  }
  QtWindowFont font;
  // Mutable because Render is const in the interface and still has to count.
  mutable int renders = 0;
};

TEST(PrintThroughTheCache, RendersEachCharacterOnce) {
  CountingFont font;
  GlyphCache cache;
  Surface s(200, 20);
  // Both characters are printed ten times at different places, but only the first print of each
  // may reach the renderer.
  for (int i = 0; i < 10; ++i) {
    PrintCharacter(s, cache, font, 8 * i, 0, U'字', 0);
    PrintCharacter(s, cache, font, 8 * i, 0, U'A', 0);
  }
  // Bold is a separate glyph in the cache, so this is the third render after the two plain ones.
  PrintCharacter(s, cache, font, 0, 0, U'A', 0, true);
  EXPECT_EQ(font.renders, 3);
  // 'B' has not been printed before, so any attempt to fetch its glyph would raise the count to 4.
  PrintCharacter(s, cache, font, 5000, 0, U'B', 0);  // far off the surface: not rendered
  EXPECT_EQ(font.renders, 3);
}

TEST(PrintThroughTheCache, UsesOnlyTheTextColourAndSpansTwoCellsForAPair) {
  const QtWindowFont font;
  GlyphCache cache;
  Surface s(40, 20, 0);
  PrintCharacter(s, cache, font, 0, 0, U'W', 0xFFFFFF);
  PrintCharacter(s, cache, font, 16, 0, U'あ', 0xFFFFFF);
  std::set<Rgb> colours;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) colours.insert(s.GetPixel(x, y));
  // Smoothed edges would add shades between black and white to the set.
  EXPECT_EQ(colours, (std::set<Rgb>{0, 0xFFFFFF})) << "no antialiasing";
  // Ink in columns 16 to 23 and in columns 24 to 31, the two cells of the pair printed at x = 16.
  int left = 0, right = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) (x < 8 ? left : right) += s.GetPixel(16 + x, y) != 0;
  EXPECT_GT(left, 3);
  EXPECT_GT(right, 3) << "a double-width character spans two cells";
}

}  // namespace
}  // namespace zavik
