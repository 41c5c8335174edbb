// The pairs are looked up in the table made when the player is built
// (display/cp932_table.h); single bytes and half-width katakana are computed.
#include "display/text_codec.h"

#include <algorithm>

#include "display/cp932_table.h"
#include "display/font_code.h"
#include "display/utf8.h"

namespace zavik {

char32_t DecodeCp932Byte(uint8_t code) {
  if (code < 0x20 || code == 0x7F) return 0;
  if (code < 0x80) return code;  // ASCII, 0x5C a backslash
  // The katakana run in the same order in both codes: 0xB1 gives 0xFF61 + 0x10 = 0xFF71.
  if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
  return 0;
}

char32_t DecodeCp932Pair(uint8_t lead, uint8_t trail) {
  if (!IsSjisLead(lead) || !IsSjisTrail(trail)) return 0;
  const int row = cp932::RowOfLead()[cp932::LeadIndex(lead)];
  // Trail bytes start at 0x40, which is column 0; the test above keeps other bytes from indexing
  // the tables.
  return cp932::Rows()[row][trail - 0x40];
}

std::string Cp932ToUtf8(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    // A lead byte without a valid partner falls through and is dropped alone, so the next byte is
    // still read: 0x81 0x20 yields just a space.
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
  // Control characters pass too, although DecodeCp932Byte gives 0 for them.
  if (c < 0x80) return static_cast<uint16_t>(c);
  if (c >= 0xFF61 && c <= 0xFF9F) return static_cast<uint16_t>(0xA1 + (c - 0xFF61));
  if (c > 0xFFFF) return std::nullopt;
  const auto codes = cp932::Codes();
  // The search relies on codes sorted by character. It stops at the first entry not below `c`,
  // hence the equality test after it.
  const auto it = std::lower_bound(codes.begin(), codes.end(), c,
                                   [](const cp932::Code& code, char32_t key) { return code.character < key; });
  if (it == codes.end() || it->character != c) return std::nullopt;
  return it->pair;
}

std::optional<std::string> EncodeCp932(std::u32string_view text) {
  std::string bytes;
  for (const char32_t c : text) {
    const auto code = Cp932CodeOf(c);
    if (!code) return std::nullopt;
    // The lead byte goes first: 0x82A0 becomes 0x82, 0xA0, while a code below 0x100 adds one byte.
    if (*code >= 0x100) bytes += static_cast<char>(*code >> 8);
    bytes += static_cast<char>(*code & 0xFF);
  }
  return bytes;
}

}  // namespace zavik
