// The window text font as an atlas: every character the guest can print in it (each CP932
// byte and pair), rendered ahead of time by one host's renderer and stored as its runs. A
// host whose own rasteriser differs (a browser's canvas) prints from the atlas, so that its
// pixels are those of the host that made it.
//
// File: "ZGA1", u32 count, then per glyph: u32 character, u16 run count, i8 left, top,
// right, bottom, and the runs as i8 dy, x0, x1; little-endian. A glyph reaches at most
// GlyphReach (64) pixels from its corner, so every coordinate fits a byte; one that would
// not is left out of the atlas (and prints through the fallback).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/glyphs.h"

namespace zavik {

// Every character a CP932 byte or pair decodes to, each once, in ascending order.
std::vector<char32_t> WindowFontCharacters();

// The atlas of `characters` in the regular weight, as `renderer` draws them.
std::vector<uint8_t> EncodeGlyphAtlas(const GlyphRenderer& renderer, const std::vector<char32_t>& characters);

// Prints from an atlas; a character (or weight) the atlas lacks goes to `fallback`.
class AtlasFont : public GlyphRenderer {
 public:
  explicit AtlasFont(const GlyphRenderer& fallback) : fallback_(fallback) {}
  // Replaces the atlas with the one in `bytes`; an empty text, or why the bytes are no atlas
  // (then the atlas is left empty).
  std::string Load(const std::vector<uint8_t>& bytes);
  size_t size() const { return glyphs_.size(); }
  Glyph Render(char32_t c, bool bold) const override;

 private:
  const GlyphRenderer& fallback_;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace zavik
