// A reader for X11 PCF bitmap fonts (optionally gzip-compressed): the glyph of a
// character code as rows of pixels, with the metrics needed to place it on a baseline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fontbitmap {

struct Glyph {
  int left = 0;     // left side bearing: the first ink column from the origin
  int ascent = 0;   // ink rows above the baseline
  int width = 0;    // ink columns
  int height = 0;   // ink rows (ascent + descent)
  std::vector<std::vector<bool>> rows;  // height rows of width pixels, top first
};

class PcfFont {
 public:
  // Reads the font; returns nullopt with `error` set when it is not a readable PCF font.
  static std::optional<PcfFont> Load(const std::string& path, std::string& error);

  int Ascent() const { return ascent_; }
  // The glyph of an encoding code point (for an ISO 10646 font, the Unicode value), or
  // nullopt when the font has none.
  std::optional<Glyph> GlyphOf(uint32_t code) const;

 private:
  struct Metrics {
    int left, right, width, ascent, descent;
  };
  int ascent_ = 0;
  std::vector<Metrics> metrics_;
  std::vector<uint32_t> offsets_;
  std::vector<uint8_t> bitmaps_;
  uint32_t bitmapFormat_ = 0;
  int minByte2_ = 0, maxByte2_ = 0, minByte1_ = 0, maxByte1_ = 0;
  std::vector<uint16_t> encoding_;
};

}  // namespace fontbitmap
