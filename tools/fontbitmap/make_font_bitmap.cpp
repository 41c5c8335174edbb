// Makes the player's font bitmap: a 512 x 256 picture, black ground, light glyphs 8
// pixels wide in 13 rows. Byte code ch lies at (8 * (ch >> 4), 16 * (ch & 15)): the
// codes run down 32 columns of 16 glyphs. It holds ASCII 0x20-0x7E and the half-width
// katakana 0xA1-0xDF, taken from an ISO 10646 PCF bitmap font.
//
//   zavik-fontbitmap FONT.pcf[.gz] OUT.bmp
#include <QImage>
#include <cstdio>

#include "pcf.h"

namespace {

constexpr int CellWidth = 8;
constexpr int CellHeight = 16;
constexpr int GlyphRows = 13;

// The Unicode character of a byte code: ASCII as it is, 0xA1-0xDF the half-width
// katakana U+FF61-U+FF9F; every other code stays blank.
uint32_t UnicodeOf(int ch) {
  if (ch >= 0x20 && ch <= 0x7E) return static_cast<uint32_t>(ch);
  if (ch >= 0xA1 && ch <= 0xDF) return 0xFF61u + static_cast<uint32_t>(ch - 0xA1);
  return 0;
}

// Puts a glyph on its baseline (the font's ascent) inside its 8 x 13 cell.
void Place(QImage& image, const fontbitmap::Glyph& g, int ascent, int cellX, int cellY) {
  for (int y = 0; y < g.height; ++y) {
    const int py = ascent - g.ascent + y;
    if (py < 0 || py >= GlyphRows) continue;
    for (int x = 0; x < g.width; ++x) {
      const int px = g.left + x;
      if (px < 0 || px >= CellWidth || !g.rows[static_cast<size_t>(y)][static_cast<size_t>(x)]) continue;
      image.setPixel(cellX + px, cellY + py, 0xFFFFFFFFu);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zavik-fontbitmap FONT.pcf[.gz] OUT.bmp\n");
    return 2;
  }
  std::string error;
  const auto font = fontbitmap::PcfFont::Load(argv[1], error);
  if (!font) {
    std::fprintf(stderr, "zavik-fontbitmap: %s\n", error.c_str());
    return 1;
  }
  QImage image(512, 256, QImage::Format_RGB888);
  image.fill(0xFF000000u);
  int missing = 0;
  for (int ch = 0; ch < 256; ++ch) {
    const uint32_t u = UnicodeOf(ch);
    if (u == 0) continue;
    const auto glyph = font->GlyphOf(u);
    if (!glyph) {
      ++missing;
      continue;
    }
    Place(image, *glyph, font->Ascent(), CellWidth * (ch >> 4), CellHeight * (ch & 15));
  }
  if (missing > 0) {
    std::fprintf(stderr, "zavik-fontbitmap: %s lacks %d of the glyphs\n", argv[1], missing);
    return 1;
  }
  if (!image.save(argv[2], "BMP")) {
    std::fprintf(stderr, "zavik-fontbitmap: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
