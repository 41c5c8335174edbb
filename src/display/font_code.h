// FontCode: the character codes held in the cells of text boxes whose mode is not 0xC0.
// Codes below 0x400 and from 0x4E00 to 0x4EFF are single-width (their low byte is the
// CP932 character); every other code is the left (even) or right half of a double-width
// JIS character at 0x400 + 2 * (188 * lead index + trail index).
#pragma once

#include <cstdint>

namespace zavik {

inline constexpr uint32_t DoubleByteBase = 0x400;

inline bool IsSingleWidth(uint32_t code) { return code < 0x400 || (code >= 0x4E00 && code <= 0x4EFF); }

struct SjisPair {
  uint8_t lead;
  uint8_t trail;
};

// The Shift-JIS pair of a double-width code (either half gives the same pair).
inline SjisPair SjisOfFontCode(uint32_t code) {
  const uint32_t e = code - DoubleByteBase;
  const uint32_t lead = (0x81 + e / 376) % 256;
  const uint32_t trail = 0x40 + (e / 2) % 188;
  return {static_cast<uint8_t>(lead >= 0xA0 ? lead + 0x40 : lead),
          static_cast<uint8_t>(trail >= 0x7F ? trail + 1 : trail)};
}

// The JIS code of a Shift-JIS pair, counted from `base` (0x400 gives the FontCode).
inline uint32_t JisOfSjis(uint8_t lead, uint8_t trail, uint32_t base) {
  const uint32_t row = lead <= 0x9F ? lead - 0x81u : lead - 0xC1u;
  const uint32_t column = trail <= 0x7E ? trail - 0x40u : trail - 0x41u;
  return base + 2 * (188 * row + column);
}

inline bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsSjisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace zavik
