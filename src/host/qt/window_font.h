// The window text font rendered by Qt: the first installed Mincho-like family at 16
// pixels (12 points at 96 dots per inch, so a line fills a 16-pixel text cell), without
// antialiasing, so that the pixels are the same on every run. The fonts are set up once.
#pragma once

#include <QFont>
#include <QImage>
#include <array>

#include "display/glyphs.h"
#include "display/surface.h"

namespace zavik {

class QtWindowFont : public GlyphRenderer {
 public:
  QtWindowFont();
  // The pixels `c` sets, found by drawing it white on black.
  Glyph Render(char32_t c, bool bold) const override;
  // Draws `c` with the top-left corner of its cell at (x, y) straight onto `image` with
  // QPainter: the rendering the glyphs are taken from.
  void Draw(QImage& image, int x, int y, char32_t c, Rgb colour, bool bold) const;

 private:
  std::array<QFont, 2> fonts_;  // regular, bold
  std::array<int, 2> ascents_{};
};

}  // namespace zavik
