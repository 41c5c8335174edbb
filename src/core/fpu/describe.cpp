#include "core/fpu/describe.h"

#include <cmath>
#include <cstdio>

#include "core/hex.h"

namespace zavik::fpu {

std::string RawHex(const Float80& v) {
  return Hex(v.signExp, 4) + Hex(static_cast<uint32_t>(v.mantissa >> 32), 8) + Hex(static_cast<uint32_t>(v.mantissa), 8);
}

std::string ValueText(const Float80& v) {
  const char* sign = v.Negative() ? "-" : "";
  switch (KindOf(v)) {
    case Kind::Zero: return std::string(sign) + "0";
    case Kind::Infinity: return std::string(sign) + "inf";
    case Kind::QuietNaN:
    case Kind::SignalingNaN: return std::string(sign) + "nan";
    case Kind::Unsupported: return "unsupported";
    default: break;
  }
  // mantissa * 2^(exponent - bias - 63), the exponent of a denormal counting as 1; a long
  // double holds it exactly where it is the x87's own format.
  const int exponent = (v.Exponent() == 0 ? 1 : v.Exponent()) - ExponentBias - 63;
  const long double magnitude = std::ldexp(static_cast<long double>(v.mantissa), exponent);
  char text[64];
  std::snprintf(text, sizeof text, "%s%.21Lg", sign, magnitude);
  return text;
}

const char* TagName(Tag t) {
  switch (t) {
    case TagValid: return "valid";
    case TagZero: return "zero";
    case TagSpecial: return "special";
    case TagEmpty: return "empty";
  }
  return "empty";
}

}  // namespace zavik::fpu
