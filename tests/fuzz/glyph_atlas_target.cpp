// Fuzz target: a glyph atlas (the window text font the web page prints from), read as the
// page reads glyphs.bin. Beside the sanitizers it checks that an atlas read whole gives its
// glyphs back within a byte's reach of their corner, and that a refused one leaves nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display/glyph_atlas.h"

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

// Draws nothing: what the atlas lacks.
class BlankFont : public zavik::GlyphRenderer {
 public:
  zavik::Glyph Render(char32_t, bool) const override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const BlankFont blank;
  zavik::AtlasFont atlas(blank);
  const std::vector<uint8_t> bytes(data, data + size);
  const bool read = atlas.Load(bytes).empty();
  Require(read || atlas.size() == 0, "a refused atlas left glyphs");
  for (const char32_t c : {U'A', U'\\', U'\u3042', U'\u4E9C', char32_t{0xFFFF}}) {
    const zavik::Glyph g = atlas.Render(c, false);
    for (const zavik::GlyphRun& r : g.runs)
      Require(r.dy >= -128 && r.dy <= 127 && r.x0 >= -128 && r.x1 <= 127, "a run beyond a byte's reach");
  }
  return 0;
}
