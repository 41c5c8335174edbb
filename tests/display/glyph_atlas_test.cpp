// The window text font's atlas: read back, it gives every character exactly the glyph the
// desktop's renderer gives; what it lacks goes to the fallback; damaged atlases are refused.
#include <gtest/gtest.h>

#include "display/glyph_atlas.h"
#include "host/qt/window_font.h"
#include "support/sanitizer.h"

namespace zavik {
namespace {

bool SameGlyph(const Glyph& a, const Glyph& b) {
  if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  if (a.runs.size() != b.runs.size()) return false;
  for (size_t i = 0; i < a.runs.size(); ++i)
    if (a.runs[i].dy != b.runs[i].dy || a.runs[i].x0 != b.runs[i].x0 || a.runs[i].x1 != b.runs[i].x1) return false;
  return true;
}

// Marks what it renders with a single run at its own code, to tell its glyphs apart.
class MarkingFont : public GlyphRenderer {
 public:
  Glyph Render(char32_t c, bool bold) const override {
    Glyph g;
    g.runs.push_back({static_cast<int16_t>(bold ? 1 : 0), 0, static_cast<int16_t>(c % 100)});
    return g;
  }
};

TEST(GlyphAtlas, HoldsEveryPrintableCharacterAsTheDesktopDrawsIt) {
  const std::vector<char32_t> every = WindowFontCharacters();
  ASSERT_GT(every.size(), 7000u);  // the JIS level 1 and 2 kanji, kana, symbols, ASCII
  std::vector<char32_t> all;
  for (size_t i = 0; i < every.size(); i += test::SampleStride(29)) all.push_back(every[i]);
  const QtWindowFont desktop;
  const MarkingFont fallback;
  AtlasFont atlas(fallback);
  ASSERT_EQ(atlas.Load(EncodeGlyphAtlas(desktop, all)), "");
  EXPECT_EQ(atlas.size(), all.size());
  for (const char32_t c : all) ASSERT_TRUE(SameGlyph(atlas.Render(c, false), desktop.Render(c, false))) << static_cast<uint32_t>(c);
}

TEST(GlyphAtlas, WhatItLacksComesFromTheFallback) {
  const MarkingFont fallback;
  AtlasFont atlas(fallback);
  const QtWindowFont desktop;
  ASSERT_EQ(atlas.Load(EncodeGlyphAtlas(desktop, {U'A'})), "");
  EXPECT_TRUE(SameGlyph(atlas.Render(U'A', false), desktop.Render(U'A', false)));
  EXPECT_TRUE(SameGlyph(atlas.Render(U'B', false), fallback.Render(U'B', false)));
  EXPECT_TRUE(SameGlyph(atlas.Render(U'A', true), fallback.Render(U'A', true)));  // the bold weight
}

TEST(GlyphAtlas, ADamagedAtlasIsRefusedAndLeavesNothing) {
  const MarkingFont fallback;
  const std::vector<uint8_t> good = EncodeGlyphAtlas(fallback, {U'A', U'B', U'C'});
  std::vector<uint8_t> badMagic = good;
  badMagic[0] = 'X';
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> tooMany = good;
  tooMany[4] = 0xFF;  // the count says 255 glyphs
  std::vector<uint8_t> hugeRuns = good;
  hugeRuns[12] = 0xFF;  // the first glyph's run count: 65535
  hugeRuns[13] = 0xFF;
  struct Case {
    const char* name;
    const std::vector<uint8_t>& bytes;
  };
  for (const Case& c : {Case{"empty", {}}, Case{"bad magic", badMagic}, Case{"cut", cut}, Case{"trailing", trailing},
                        Case{"count too high", tooMany}, Case{"too many runs", hugeRuns}}) {
    SCOPED_TRACE(c.name);
    AtlasFont atlas(fallback);
    ASSERT_EQ(atlas.Load(good), "");
    EXPECT_NE(atlas.Load(c.bytes), "");
    EXPECT_EQ(atlas.size(), 0u);
  }
}

}  // namespace
}  // namespace zavik
