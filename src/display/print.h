// Printing CP932 characters onto a surface in the window text font, through the glyph
// cache: the first print of a character renders it, every later one copies its pixels.
#pragma once

#include <cstdint>

#include "display/surface.h"

namespace zavik {

struct System;
class GlyphCache;
class GlyphRenderer;

// Nothing of a character cell's drawing (its ground, its glyph in either font) reaches
// beyond two cells' width or height from the cell's corner.
constexpr int GlyphReach = 64;

// Whether anything drawn at the cell corner (x, y) can land on the surface.
inline bool NearSurface(const Surface& s, int x, int y) {
  return x >= -GlyphReach && y >= -GlyphReach && x <= s.Width() + GlyphReach && y <= s.Height() + GlyphReach;
}

// Prints `c` with the top-left corner of its cell at (x, y); a character of code 0 prints
// nothing.
void PrintCharacter(Surface& s, GlyphCache& cache, const GlyphRenderer& renderer, int x, int y, char32_t c,
                    Rgb colour, bool bold = false);
// A CP932 byte, or a Shift-JIS lead/trail pair, in the player's window text font.
void PrintByte(System& p, Surface& s, int x, int y, uint8_t code, Rgb colour);
void PrintPair(System& p, Surface& s, int x, int y, uint8_t lead, uint8_t trail, Rgb colour);

}  // namespace zavik
