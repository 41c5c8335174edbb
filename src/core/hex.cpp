/*
 * Formatters build new strings from snprintf or to_string output; HexBytes chains Hex over its
 * bytes in order.
 */
#include "core/hex.h"

#include <cstdio>

namespace zavik {

std::string Hex(uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", value);
  std::string s(buf);
  // Eight digits are printed first, so a narrower field keeps the low ones: 0x1234ABCD at 4 gives
  // ABCD.
  if (static_cast<int>(s.size()) > digits) return s.substr(s.size() - digits);
  return std::string(digits - s.size(), '0') + s;
}

std::string HexLower(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", value);
  return buf;
}

std::string HexPlain(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", value);
  return buf;
}

std::string DecPadded(int64_t value, int digits) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < digits) s = std::string(digits - s.size(), '0') + s;
  // The padding above keeps this start from going below zero; 1234 at 2 gives 34.
  return s.substr(s.size() - digits);
}

std::string HexBytes(const uint8_t* bytes, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += Hex(bytes[i], 2);
  return s;
}

}  // namespace zavik
