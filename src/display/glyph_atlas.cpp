#include "display/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "display/text_codec.h"

namespace zavik {

namespace {

constexpr char Magic[4] = {'Z', 'G', 'A', '1'};
// No glyph within a byte's reach has more runs than that reach has rows times half its
// columns.
constexpr uint32_t MaxRuns = 256 * 128;

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}
bool FitsByte(int v) { return v >= -128 && v <= 127; }
bool FitsBytes(const Glyph& g) {
  if (!FitsByte(g.left) || !FitsByte(g.top) || !FitsByte(g.right) || !FitsByte(g.bottom)) return false;
  return std::all_of(g.runs.begin(), g.runs.end(),
                     [](const GlyphRun& r) { return FitsByte(r.dy) && FitsByte(r.x0) && FitsByte(r.x1); });
}
void PutI8(std::vector<uint8_t>& out, int v) { out.push_back(static_cast<uint8_t>(static_cast<int8_t>(v))); }

// Reads little-endian values from the bytes; every read past the end fails from then on.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool Take(size_t n, const uint8_t*& at) {
    if (!ok_ || bytes_.size() - pos_ < n) return ok_ = false;
    at = bytes_.data() + pos_;
    pos_ += n;
    return true;
  }
  uint16_t U16() {
    const uint8_t* p = nullptr;
    return Take(2, p) ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | (static_cast<uint32_t>(U16()) << 16);
  }
  int8_t I8() {
    const uint8_t* p = nullptr;
    return Take(1, p) ? static_cast<int8_t>(p[0]) : 0;
  }
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

std::vector<char32_t> WindowFontCharacters() {
  std::vector<char32_t> all;
  for (int b = 0; b < 256; ++b)
    if (const char32_t c = DecodeCp932Byte(static_cast<uint8_t>(b)); c != 0) all.push_back(c);
  for (int lead = 0x80; lead < 0x100; ++lead)
    for (int trail = 0x40; trail < 0x100; ++trail)
      if (const char32_t c = DecodeCp932Pair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)); c != 0)
        all.push_back(c);
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

std::vector<uint8_t> EncodeGlyphAtlas(const GlyphRenderer& renderer, const std::vector<char32_t>& characters) {
  std::vector<uint8_t> glyphs;
  uint32_t count = 0;
  for (const char32_t c : characters) {
    const Glyph g = renderer.Render(c, false);
    if (!FitsBytes(g) || g.runs.size() > MaxRuns) continue;
    PutU32(glyphs, static_cast<uint32_t>(c));
    PutU16(glyphs, static_cast<uint16_t>(g.runs.size()));
    for (const int v : {g.left, g.top, g.right, g.bottom}) PutI8(glyphs, v);
    for (const GlyphRun& r : g.runs)
      for (const int v : {int{r.dy}, int{r.x0}, int{r.x1}}) PutI8(glyphs, v);
    ++count;
  }
  std::vector<uint8_t> out(std::begin(Magic), std::end(Magic));
  PutU32(out, count);
  out.insert(out.end(), glyphs.begin(), glyphs.end());
  return out;
}

std::string AtlasFont::Load(const std::vector<uint8_t>& bytes) {
  glyphs_.clear();
  Reader in(bytes);
  const uint8_t* magic = nullptr;
  if (!in.Take(sizeof Magic, magic) || std::memcmp(magic, Magic, sizeof Magic) != 0) return "not a glyph atlas";
  const uint32_t count = in.U32();
  std::unordered_map<char32_t, Glyph> glyphs;
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    const auto c = static_cast<char32_t>(in.U32());
    const uint16_t runs = in.U16();
    if (runs > MaxRuns) return "a glyph atlas with a glyph of too many runs";
    Glyph g;
    g.left = in.I8();
    g.top = in.I8();
    g.right = in.I8();
    g.bottom = in.I8();
    g.runs.reserve(runs);
    for (uint16_t r = 0; r < runs && in.ok(); ++r) {
      const int16_t dy = in.I8();
      const int16_t x0 = in.I8();
      const int16_t x1 = in.I8();
      g.runs.push_back({dy, x0, x1});
    }
    glyphs.emplace(c, std::move(g));
  }
  if (!in.ok() || !in.AtEnd()) return "a glyph atlas cut short or with bytes past its glyphs";
  glyphs_ = std::move(glyphs);
  return {};
}

Glyph AtlasFont::Render(char32_t c, bool bold) const {
  if (!bold)
    if (const auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
  return fallback_.Render(c, bold);
}

}  // namespace zavik
