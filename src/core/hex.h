// The fixed number formats of every log line and listing: hexadecimal and decimal fields.
#pragma once

#include <cstdint>
#include <string>

namespace zavik {

// Upper-case hexadecimal of the value's 32-bit two's complement, left-padded with zeros
// to `digits` and cut to its last `digits` characters.
std::string Hex(uint32_t value, int digits);
// Lower-case hexadecimal without padding.
std::string HexLower(uint32_t value);
// Upper-case hexadecimal without padding.
std::string HexPlain(uint32_t value);
// Decimal, zero-padded to `digits` and cut to its last `digits` characters.
std::string DecPadded(int64_t value, int digits);
// Bytes as 2-digit upper-case hexadecimal numbers without separators.
std::string HexBytes(const uint8_t* bytes, int count);

}  // namespace zavik
