/*
 * Converts between UTF-8 and code points without failing: whatever is malformed turns into U+FFFD.
 * Decoding takes the length and first bits from the lead byte, folds in the continuation bytes and
 * then checks the result, while encoding goes through AppendUtf8 one code point at a time.
 */
#include "display/utf8.h"

#include <cstdint>

namespace zavik {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length of the sequence that `lead` starts (0 for a byte that starts none), and the
// smallest code point that may use that length (shorter forms are malformed).
struct Form {
  int length;
  // The payload bits of the lead byte, to which the decoder shifts in six more per continuation
  // byte.
  char32_t bits;
  char32_t least;
};
Form FormOf(uint8_t lead) {
  if (lead < 0x80) return {1, lead, 0};
  if ((lead & 0xE0) == 0xC0) return {2, lead & 0x1Fu, 0x80};
  if ((lead & 0xF0) == 0xE0) return {3, lead & 0x0Fu, 0x800};
  if ((lead & 0xF8) == 0xF0) return {4, lead & 0x07u, 0x10000};
  return {0, 0, 0};
}

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

std::u32string Utf8ToUtf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Form form = FormOf(static_cast<uint8_t>(text[i]));
    char32_t c = form.bits;
    // The length is checked against the end of the text first, so the loop below cannot read past
    // it.
    bool valid = form.length > 0 && i + form.length <= text.size();
    for (int k = 1; valid && k < form.length; ++k) {
      const auto b = static_cast<uint8_t>(text[i + k]);
      valid = IsContinuation(b);
      // For E3 81 82, c goes from 0x3 to 0xC1 to 0x3042.
      c = (c << 6) | (b & 0x3Fu);
    }
    // C0 80 decodes to 0, below the least value 0x80 for two bytes, and is refused as overlong.
    valid = valid && c >= form.least && IsScalar(c);
    out += valid ? c : Replacement;
    // After a failure only one byte is skipped, so a valid sequence that starts right behind a bad
    // lead byte is still found.
    i += valid ? form.length : 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Replacing before the length is chosen sends U+FFFD through the three-byte branch, as EF BF BD.
  if (!IsScalar(c)) c = Replacement;
  auto put = [&out](uint32_t b) { out += static_cast<char>(b); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) AppendUtf8(out, c);
  return out;
}

}  // namespace zavik
