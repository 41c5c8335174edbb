/*
 * Decodes a byte or a lead/trail pair to one character and draws its cached glyph. Both entry
 * points end in PrintCharacter, so code 0 and far-off positions are dropped there.
 */
#include "display/print.h"

#include "console/system.h"
#include "display/glyphs.h"
#include "display/state.h"
#include "display/text_codec.h"

namespace zavik {

void PrintCharacter(Surface& s, GlyphCache& cache, const GlyphRenderer& renderer, int x, int y, char32_t c,
                    Rgb colour, bool bold) {
  if (c == 0 || !NearSurface(s, x, y)) return;  // a print farther off is not even rendered
  // The colour is applied while drawing, so one cached glyph serves every colour.
  s.DrawGlyph(x, y, cache.Get(renderer, c, bold), colour);
}

void PrintByte(System& p, Surface& s, int x, int y, uint8_t code, Rgb colour) {
  PrintCharacter(s, p.disp.Glyphs, p.host.WindowFont(), x, y, DecodeCp932Byte(code), colour);
}

void PrintPair(System& p, Surface& s, int x, int y, uint8_t lead, uint8_t trail, Rgb colour) {
  PrintCharacter(s, p.disp.Glyphs, p.host.WindowFont(), x, y, DecodeCp932Pair(lead, trail), colour);
}

}  // namespace zavik
