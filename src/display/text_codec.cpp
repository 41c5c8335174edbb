// The pairs are decoded by the C library's CP932 converter once, into a table; the table
// then serves every lookup, both ways.
#include "display/text_codec.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "display/font_code.h"
#include "display/utf8.h"

namespace zavik {

namespace {

constexpr int LeadCount = 60;     // 0x81-0x9F and 0xE0-0xFC
constexpr int TrailCount = 0xBD;  // 0x40-0xFC

int LeadIndex(uint8_t lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }
uint8_t LeadOfIndex(int index) { return static_cast<uint8_t>(index < 31 ? 0x81 + index : 0xE0 + index - 31); }

// One conversion descriptor of the C library, closed when it goes.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The converted bytes of `in`, or empty when the converter refuses any of it.
  std::string Convert(const char* in, size_t length) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh start for every text
    std::array<char, 16> out{};
    char* src = const_cast<char*>(in);
    char* dst = out.data();
    size_t left = length, room = out.size();
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return {};
    return std::string(out.data(), dst);
  }

 private:
  iconv_t cd_;
};

// The single character of a UTF-32LE conversion result, or 0.
char32_t OneCharacter(const std::string& utf32) {
  if (utf32.size() != 4) return 0;
  char32_t c = 0;
  for (int k = 3; k >= 0; --k) c = (c << 8) | static_cast<uint8_t>(utf32[k]);
  return c;
}

struct Cp932Tables {
  std::array<char32_t, LeadCount * TrailCount> pairs{};     // 0: no character
  std::vector<std::pair<char32_t, uint16_t>> codes;        // sorted by character
};

// The converter chooses among pairs that decode to the same character (the row 13 and
// extension duplicates) the way the code page's own tables do; only its choices that
// decode back to the character are kept.
void AddCodes(Cp932Tables& t) {
  Converter encode("CP932", "UTF-32LE");
  if (!encode.valid()) return;
  for (const char32_t c : t.pairs) {
    if (c == 0) continue;
    const char in[4] = {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16), 0};
    const std::string bytes = encode.Convert(in, sizeof in);
    if (bytes.size() != 2) continue;
    const auto lead = static_cast<uint8_t>(bytes[0]), trail = static_cast<uint8_t>(bytes[1]);
    if (!IsSjisLead(lead) || !IsSjisTrail(trail) || t.pairs[LeadIndex(lead) * TrailCount + trail - 0x40] != c)
      continue;
    t.codes.emplace_back(c, static_cast<uint16_t>(lead << 8 | trail));
  }
  std::sort(t.codes.begin(), t.codes.end());
  t.codes.erase(std::unique(t.codes.begin(), t.codes.end()), t.codes.end());
}

Cp932Tables BuildTables() {
  Cp932Tables t;
  Converter decode("UTF-32LE", "CP932");
  if (!decode.valid()) return t;
  for (int l = 0; l < LeadCount; ++l)
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsSjisTrail(static_cast<uint8_t>(trail))) continue;
      const char bytes[2] = {static_cast<char>(LeadOfIndex(l)), static_cast<char>(trail)};
      const char32_t c = OneCharacter(decode.Convert(bytes, 2));
      if (c != 0xFFFD) t.pairs[l * TrailCount + trail - 0x40] = c;
    }
  AddCodes(t);
  return t;
}

const Cp932Tables& Tables() {
  static const Cp932Tables tables = BuildTables();
  return tables;
}

}  // namespace

char32_t DecodeCp932Byte(uint8_t code) {
  if (code < 0x20 || code == 0x7F) return 0;
  if (code < 0x80) return code;  // ASCII, 0x5C a backslash
  if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
  return 0;
}

char32_t DecodeCp932Pair(uint8_t lead, uint8_t trail) {
  if (!IsSjisLead(lead) || !IsSjisTrail(trail)) return 0;
  return Tables().pairs[LeadIndex(lead) * TrailCount + trail - 0x40];
}

std::string Cp932ToUtf8(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (IsSjisLead(b) && i + 1 < bytes.size()) {
      if (const char32_t pair = DecodeCp932Pair(b, static_cast<uint8_t>(bytes[i + 1]))) {
        AppendUtf8(text, pair);
        ++i;
        continue;
      }
    }
    if (const char32_t single = DecodeCp932Byte(b)) AppendUtf8(text, single);
  }
  return text;
}

std::optional<uint16_t> Cp932CodeOf(char32_t c) {
  if (c < 0x80) return static_cast<uint16_t>(c);
  if (c >= 0xFF61 && c <= 0xFF9F) return static_cast<uint16_t>(0xA1 + (c - 0xFF61));
  const auto& codes = Tables().codes;
  const auto it = std::lower_bound(codes.begin(), codes.end(), std::pair<char32_t, uint16_t>(c, 0));
  if (it == codes.end() || it->first != c) return std::nullopt;
  return it->second;
}

std::optional<std::string> EncodeCp932(std::u32string_view text) {
  std::string bytes;
  for (const char32_t c : text) {
    const auto code = Cp932CodeOf(c);
    if (!code) return std::nullopt;
    if (*code >= 0x100) bytes += static_cast<char>(*code >> 8);
    bytes += static_cast<char>(*code & 0xFF);
  }
  return bytes;
}

}  // namespace zavik
