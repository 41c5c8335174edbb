// The window text font's glyphs: rendered once per (character, weight) by the host's
// renderer, kept as the runs of pixels they set, and copied from there onto surfaces as
// the font bitmap's glyphs are.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zavik {

// The pixels a glyph sets, as runs on rows, relative to the top-left corner of the cell
// it is printed at (a run may start left of or above the corner).
struct GlyphRun {
  int16_t dy;
  int16_t x0;  // first pixel
  int16_t x1;  // one past the last
};
struct Glyph {
  std::vector<GlyphRun> runs;
  // The box of all runs: the parts of a surface a print can touch.
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Renders one character of the window text font (the host's fonts and rasteriser).
class GlyphRenderer {
 public:
  virtual ~GlyphRenderer() = default;
  virtual Glyph Render(char32_t c, bool bold) const = 0;
};

// The glyphs rendered so far, each rendered at its first use.
class GlyphCache {
 public:
  const Glyph& Get(const GlyphRenderer& renderer, char32_t c, bool bold);

 private:
  std::unordered_map<uint32_t, Glyph> glyphs_;  // key: the character, bit 31 the weight
};

// Builds the runs of a w x h coverage mask (true: the pixel is set), whose (0, 0) lies
// at (originX, originY) from the cell corner.
Glyph GlyphFromMask(const std::vector<bool>& mask, int w, int h, int originX, int originY);

}  // namespace zavik
