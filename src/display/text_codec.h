// The host code page CP932 (Shift-JIS with the half-width katakana 0xA1-0xDF and 0x5C as
// a backslash), both ways: decoding for printing and window captions, encoding for typed
// characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavik {

// The character of a single byte; 0 for the byte 0, control bytes and bytes that are no
// character on their own (lead bytes, 0x80, 0xA0, 0xFD-0xFF).
char32_t DecodeCp932Byte(uint8_t code);
// The character of a lead and trail byte pair; 0 when the pair is no character.
char32_t DecodeCp932Pair(uint8_t lead, uint8_t trail);
// A whole CP932 text as UTF-8 (pairs where they form a character, single bytes otherwise;
// bytes that are no character are left out).
std::string Cp932ToUtf8(std::string_view bytes);

// The CP932 code of one character: a byte value below 0x100, or lead * 256 + trail for a
// pair. Empty for a character CP932 has no code for, and for one whose code decodes to
// another character (so that what is typed is what is printed). Characters below 0x80
// are their own code.
std::optional<uint16_t> Cp932CodeOf(char32_t c);
// A whole text in CP932; empty when a character has no code.
std::optional<std::string> EncodeCp932(std::u32string_view text);

}  // namespace zavik
