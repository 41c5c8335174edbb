/*
 * Turns coverage masks into pixel runs and keeps rendered glyphs for reuse.
 */
#include "display/glyphs.h"

#include <algorithm>

namespace zavik {

// The renderer is not part of the key, so a glyph stays as its first renderer drew it. References
// remain valid as the map grows.
const Glyph& GlyphCache::Get(const GlyphRenderer& renderer, char32_t c, bool bold) {
  const uint32_t key = static_cast<uint32_t>(c) | (bold ? 0x80000000u : 0u);
  const auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  return glyphs_.emplace(key, renderer.Render(c, bold)).first->second;
}

// The origin is subtracted: with originX 2, set columns 1 to 3 give x0 -1 and x1 2.
Glyph GlyphFromMask(const std::vector<bool>& mask, int w, int h, int originX, int originY) {
  Glyph g;
  bool any = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w;) {
      if (!mask[static_cast<size_t>(y) * w + x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && mask[static_cast<size_t>(y) * w + x]) ++x;
      const GlyphRun run{static_cast<int16_t>(y - originY), static_cast<int16_t>(start - originX),
                         static_cast<int16_t>(x - originX)};
      g.runs.push_back(run);
      g.left = any ? std::min<int>(g.left, run.x0) : run.x0;
      g.right = any ? std::max<int>(g.right, run.x1) : run.x1;
      g.top = any ? std::min<int>(g.top, run.dy) : run.dy;
      // Rows are scanned downwards, so the latest run is the lowest.
      g.bottom = run.dy + 1;
      any = true;
    }
  return g;
}

}  // namespace zavik
