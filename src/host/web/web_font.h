// The window text font in the page: the IPA Mincho web font (served with the page) drawn
// by the browser's canvas at 16 pixels, its coverage cut at one half, so that a glyph sets
// whole pixels as the desktop's unantialiased rendering does. The browser's rasteriser is
// not FreeType's: the pixels may differ from the desktop's at a glyph's edges.
#pragma once

#include "display/glyphs.h"

namespace zavik {

class WebWindowFont : public GlyphRenderer {
 public:
  Glyph Render(char32_t c, bool bold) const override;
};

}  // namespace zavik
