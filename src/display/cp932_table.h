// The CP932 pair table, both ways: made when the player is built (tools/cp932_table) by
// the build machine's CP932 converter, and compiled in, so that every build (a browser's
// too, whose C library has no such converter) prints and types the same characters.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zavik::cp932 {

inline constexpr int LeadCount = 60;     // 0x81-0x9F and 0xE0-0xFC
inline constexpr int TrailCount = 0xBD;  // 0x40-0xFC (0x7F is no trail byte: always empty)

inline int LeadIndex(uint8_t lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }
inline uint8_t LeadOfIndex(int index) { return static_cast<uint8_t>(index < 31 ? 0x81 + index : 0xE0 + index - 31); }

// The characters of one lead byte's pairs, by trail byte - 0x40; 0: the pair is none.
// Every CP932 character lies in the Basic Multilingual Plane.
using Row = std::array<char16_t, TrailCount>;

// A character and its pair (lead * 256 + trail).
struct Code {
  char16_t character;
  uint16_t pair;
};

// The row of each lead index in Rows(); leads without characters share row 0, which is
// all empty.
std::span<const uint8_t, LeadCount> RowOfLead();
std::span<const Row> Rows();
// The pair of every character that has one, sorted by character.
std::span<const Code> Codes();

}  // namespace zavik::cp932
