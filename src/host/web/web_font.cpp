#include "host/web/web_font.h"

#include <vector>

#include "host/web/web_bridge.h"

namespace zavik {

namespace {

// The scratch picture a glyph is rendered on, with the cell corner at (Margin, Margin), as
// the desktop's renderer lays it out.
constexpr int Margin = 64;
constexpr int ScratchSide = 3 * Margin;

}  // namespace

Glyph WebWindowFont::Render(char32_t c, bool bold) const {
  std::vector<uint8_t> coverage(static_cast<size_t>(ScratchSide) * ScratchSide);
  web::RenderGlyph(c, bold, coverage.data(), ScratchSide, Margin);
  std::vector<bool> mask(coverage.size());
  for (size_t i = 0; i < coverage.size(); ++i) mask[i] = coverage[i] != 0;
  return GlyphFromMask(mask, ScratchSide, ScratchSide, Margin, Margin);
}

}  // namespace zavik
