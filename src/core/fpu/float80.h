// The x87's 80-bit extended real as raw bits, and the classes the tag word and FXAM tell
// apart. Nothing here computes: arithmetic lives in the kernels (kernel.h).
#pragma once

#include <cstdint>

namespace zavik::fpu {

struct Float80 {
  uint64_t mantissa = 0;  // bit 63 is the explicit integer bit
  uint16_t signExp = 0;   // bit 15 the sign, bits 0-14 the biased exponent

  friend bool operator==(const Float80&, const Float80&) = default;
  constexpr bool Negative() const { return (signExp & 0x8000) != 0; }
  constexpr int Exponent() const { return signExp & 0x7FFF; }
};

inline constexpr int ExponentBias = 16383;
inline constexpr int MaxExponent = 0x7FFF;
inline constexpr uint64_t IntegerBit = uint64_t{1} << 63;
inline constexpr uint64_t QuietBit = uint64_t{1} << 62;

inline constexpr Float80 PositiveZero{0, 0};
// The "real indefinite": the quiet NaN a masked invalid operation delivers.
inline constexpr Float80 Indefinite{0xC000000000000000ull, 0xFFFF};

// What a value is, as FXAM and the tag word see it. An exponent of all ones or a non-zero
// exponent without the integer bit (pseudo-NaN, pseudo-infinity, unnormal) is Unsupported:
// the 387 and later refuse those as operands.
enum class Kind { Zero, Denormal, Normal, Infinity, QuietNaN, SignalingNaN, Unsupported };

constexpr Kind KindOf(const Float80& v) {
  const int e = v.Exponent();
  const bool integer = (v.mantissa & IntegerBit) != 0;
  if (e == 0) return v.mantissa == 0 ? Kind::Zero : Kind::Denormal;  // pseudo-denormals count as denormals
  if (!integer) return Kind::Unsupported;
  if (e != MaxExponent) return Kind::Normal;
  const uint64_t fraction = v.mantissa & ~IntegerBit;
  if (fraction == 0) return Kind::Infinity;
  return (fraction & QuietBit) ? Kind::QuietNaN : Kind::SignalingNaN;
}

constexpr bool IsNaN(const Float80& v) {
  const Kind k = KindOf(v);
  return k == Kind::QuietNaN || k == Kind::SignalingNaN;
}

}  // namespace zavik::fpu
