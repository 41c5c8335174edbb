/*
 * Builds, stores and reads back the window font's glyphs. WindowFontCharacters gives a character
 * list, EncodeGlyphAtlas renders it in the regular weight into bytes, and AtlasFont::Load parses
 * such bytes into the map that Render looks in first. Writer and reader share the same small byte
 * helpers and the same run limit, so a change to the layout has to be made in both.
 */
#include "display/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "core/byte_stream.h"
#include "display/text_codec.h"

namespace zavik {

namespace {

constexpr char Magic[4] = {'Z', 'G', 'A', '1'};
// No glyph within a byte's reach has more runs than that reach has rows times half its
// columns.
constexpr uint32_t MaxRuns = 256 * 128;

bool FitsByte(int v) { return v >= -128 && v <= 127; }
// The box and the runs are both tested, because PutI8 would silently wrap a value such as 130 to
// -126.
bool FitsBytes(const Glyph& g) {
  if (!FitsByte(g.left) || !FitsByte(g.top) || !FitsByte(g.right) || !FitsByte(g.bottom)) return false;
  return std::all_of(g.runs.begin(), g.runs.end(),
                     [](const GlyphRun& r) { return FitsByte(r.dy) && FitsByte(r.x0) && FitsByte(r.x1); });
}
void PutI8(ByteWriter& out, int v) { out.U8(static_cast<uint8_t>(static_cast<int8_t>(v))); }
// The cast to int8_t restores the sign: a stored 0xFD comes back as -3, not 253.
int16_t TakeI8(ByteReader& in) { return static_cast<int8_t>(in.U8()); }
void PutU16(ByteWriter& out, uint16_t v) {
  out.U8(static_cast<uint8_t>(v));
  out.U8(static_cast<uint8_t>(v >> 8));
}
uint16_t TakeU16(ByteReader& in) {
  // Read in its own statement because the operands of | have no fixed evaluation order, and the
  // low byte comes first in the stream.
  const uint8_t low = in.U8();
  return static_cast<uint16_t>(low | (in.U8() << 8));
}

}  // namespace

std::vector<char32_t> WindowFontCharacters() {
  std::vector<char32_t> all;
  for (int b = 0; b < 256; ++b)
    if (const char32_t c = DecodeCp932Byte(static_cast<uint8_t>(b)); c != 0) all.push_back(c);
  for (int lead = 0x80; lead < 0x100; ++lead)
    for (int trail = 0x40; trail < 0x100; ++trail)
      if (const char32_t c = DecodeCp932Pair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)); c != 0)
        all.push_back(c);
  // CP932 holds some characters under more than one code; std::unique drops only neighbouring
  // duplicates, so the sort must come first.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

std::vector<uint8_t> EncodeGlyphAtlas(const GlyphRenderer& renderer, const std::vector<char32_t>& characters) {
  // Glyphs go to a buffer of their own because the count precedes them in the file and is known
  // only after the unfit ones have been skipped.
  ByteWriter glyphs;
  uint32_t count = 0;
  for (const char32_t c : characters) {
    const Glyph g = renderer.Render(c, false);
    if (!FitsBytes(g) || g.runs.size() > MaxRuns) continue;
    glyphs.U32(static_cast<uint32_t>(c));
    PutU16(glyphs, static_cast<uint16_t>(g.runs.size()));
    for (const int v : {g.left, g.top, g.right, g.bottom}) PutI8(glyphs, v);
    for (const GlyphRun& r : g.runs)
      for (const int v : {int{r.dy}, int{r.x0}, int{r.x1}}) PutI8(glyphs, v);
    ++count;
  }
  ByteWriter out;
  out.Raw(reinterpret_cast<const uint8_t*>(Magic), sizeof Magic);
  out.U32(count);
  out.Raw(glyphs.Bytes().data(), glyphs.Bytes().size());
  return std::move(out.Bytes());
}

std::string AtlasFont::Load(const std::vector<uint8_t>& bytes) {
  glyphs_.clear();
  ByteReader in(bytes.data(), bytes.size());
  const uint8_t* magic = in.Take(sizeof Magic);
  if (!magic || std::memcmp(magic, Magic, sizeof Magic) != 0) return "not a glyph atlas";
  const uint32_t count = in.U32();
  // Filled apart from glyphs_ and moved in only after the last check, so a failure halfway leaves
  // the font empty rather than partly loaded.
  std::unordered_map<char32_t, Glyph> glyphs;
  for (uint32_t i = 0; i < count && in.Ok(); ++i) {
    const auto c = static_cast<char32_t>(in.U32());
    const uint16_t runs = TakeU16(in);
    if (runs > MaxRuns) return "a glyph atlas with a glyph of too many runs";
    Glyph g;
    g.left = TakeI8(in);
    g.top = TakeI8(in);
    g.right = TakeI8(in);
    g.bottom = TakeI8(in);
    g.runs.reserve(runs);
    for (uint16_t r = 0; r < runs && in.Ok(); ++r) {
      const int16_t dy = TakeI8(in);
      const int16_t x0 = TakeI8(in);
      const int16_t x1 = TakeI8(in);
      g.runs.push_back({dy, x0, x1});
    }
    glyphs.emplace(c, std::move(g));
  }
  // Both conditions matter: the loop also ends early when the input runs out, and a count that is
  // too small would leave bytes unread.
  if (!in.Ok() || !in.AtEnd()) return "a glyph atlas cut short or with bytes past its glyphs";
  glyphs_ = std::move(glyphs);
  return {};
}

Glyph AtlasFont::Render(char32_t c, bool bold) const {
  // The atlas holds no bold glyphs, so bold text goes to the fallback even for characters the
  // atlas has.
  if (!bold)
    if (const auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
  return fallback_.Render(c, bold);
}

}  // namespace zavik
