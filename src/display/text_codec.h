// Decoding of the host code page CP932 (Shift-JIS with the half-width katakana 0xA1-0xDF
// and 0x5C as a backslash), for printing and for window captions.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace zavik {

// The character of a single byte; empty for the byte 0, control bytes and bytes that are
// no character on their own (lead bytes, 0x80, 0xA0, 0xFD-0xFF).
QString DecodeCp932Byte(uint8_t code);
// The character of a lead and trail byte pair; empty when the pair is no character.
QString DecodeCp932Pair(uint8_t lead, uint8_t trail);
// A whole CP932 text as UTF-8 (pairs where they form a character, single bytes otherwise).
std::string Cp932ToUtf8(const std::string& bytes);

}  // namespace zavik
