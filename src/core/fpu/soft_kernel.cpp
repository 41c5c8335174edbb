// The kernel in portable C++, for hosts without an x87 (the web build). The basic
// operations (add, subtract, multiply, divide, square root, FRNDINT, the conversions and
// the comparisons) follow the x87 bit for bit: operands are unpacked to a sign, an exponent
// and a 64-bit significand, the exact result is kept in 128 bits with a sticky bit, and
// one rounding step (Round) applies the precision and rounding controls the way the x87
// does, with its flags and C1. The transcendental instructions go through the C library's
// long double functions (see docs/fpu.md).
#include <algorithm>
#include <bit>
#include <cmath>

#include "core/fpu/kernel.h"

namespace zavik::fpu::soft {

namespace {

using u128 = unsigned __int128;

constexpr uint16_t IE = 0x0001, DE = 0x0002, ZE = 0x0004, OE = 0x0008, UE = 0x0010, PE = 0x0020;
constexpr uint16_t C1 = 0x0200, KeptConditions = 0x4500;  // C0, C2, C3

enum class Rounding { Nearest, Down, Up, Zero };

Rounding RoundingOf(Env env) { return static_cast<Rounding>((env.control >> 10) & 3); }
int PrecisionOf(Env env) {
  switch ((env.control >> 8) & 3) {
    case 0: return 24;
    case 2: return 53;
    default: return 64;
  }
}

Float80 Pack(bool negative, int exponent, uint64_t mantissa) {
  return {mantissa, static_cast<uint16_t>((negative ? 0x8000 : 0) | (exponent & 0x7FFF))};
}

Float80 Infinity(bool negative) { return Pack(negative, MaxExponent, IntegerBit); }
Float80 Zero(bool negative) { return Pack(negative, 0, 0); }
Float80 Quiet(Float80 v) { return {v.mantissa | QuietBit, v.signExp}; }

// A result under construction: flags raised so far, C1 for a rounding up.
struct Flags {
  uint16_t bits = 0;
};

// True when rounding sig (normalised to bit 127) to `precision` bits carries out of the top.
bool RoundsIntoNextBinade(bool negative, u128 sig, int precision, Rounding rc) {
  const int dropped = 128 - precision;
  const u128 mask = (u128{1} << dropped) - 1;
  const u128 rest = sig & mask;
  const u128 kept = sig >> dropped;
  if (rest == 0 || kept != (u128{1} << precision) - 1) return false;
  switch (rc) {
    case Rounding::Nearest: return rest >= (u128{1} << (dropped - 1));
    case Rounding::Down: return negative;
    case Rounding::Up: return !negative;
    case Rounding::Zero: return false;
  }
  return false;
}

// Rounds sign * sig * 2^(exponent - 16383 - 127) (the integer bit at bit 127 of sig, or
// lower for a denormal) to `precision` bits with the extended exponent range.
Float80 Round(bool negative, int32_t exponent, u128 sig, int precision, Rounding rc, uint16_t& flags) {
  if (sig == 0) return Zero(negative);
  // Normalise to bit 127.
  const int lead = 127 - (std::countl_zero(static_cast<uint64_t>(sig >> 64)) < 64
                              ? std::countl_zero(static_cast<uint64_t>(sig >> 64))
                              : 64 + std::countl_zero(static_cast<uint64_t>(sig)));
  if (lead < 127) {
    sig <<= (127 - lead);
    exponent -= 127 - lead;
  }
  // Tiny: denormalise at the extended format's range. Tininess is judged after rounding
  // at the unbounded exponent: a value that would round up into the normal range is not tiny.
  bool tiny = false;
  if (exponent <= 0) {
    const int shift = 1 - exponent;
    tiny = exponent < 0 || !RoundsIntoNextBinade(negative, sig, precision, rc);
    if (shift >= 128) {
      sig = sig != 0 ? 1 : 0;
    } else {
      const u128 lost = sig & ((u128{1} << shift) - 1);
      sig = (sig >> shift) | (lost != 0 ? 1 : 0);
    }
    exponent = 0;
  }
  const int dropped = 128 - precision;  // bits below the last kept one
  const u128 half = u128{1} << (dropped - 1);
  const u128 mask = (u128{1} << dropped) - 1;
  const u128 rest = sig & mask;
  u128 kept = sig >> dropped;
  bool up = false;
  if (rest != 0) {
    switch (rc) {
      case Rounding::Nearest: up = rest > half || (rest == half && (kept & 1)); break;
      case Rounding::Down: up = negative; break;
      case Rounding::Up: up = !negative; break;
      case Rounding::Zero: up = false; break;
    }
  }
  if (up) ++kept;
  // Back to a 64-bit significand with the integer bit at 63.
  u128 out = kept << (dropped - 64);
  if (out >> 64) {  // the rounding carried out of the top
    out >>= 1;
    ++exponent;
  }
  auto mantissa = static_cast<uint64_t>(out);
  if (exponent == 0 && (mantissa & IntegerBit)) exponent = 1;  // a denormal rounded up to the smallest normal
  if (exponent >= MaxExponent) {
    flags |= OE | PE;
    const bool toInfinity = rc == Rounding::Nearest || (rc == Rounding::Up && !negative) || (rc == Rounding::Down && negative);
    if (toInfinity) {
      flags |= C1;
      return Infinity(negative);
    }
    const uint64_t largest = ~uint64_t{0} << (64 - precision);
    return Pack(negative, MaxExponent - 1, largest);
  }
  if (rest != 0) {
    flags |= PE;
    if (tiny) flags |= UE;
    if (up) flags |= C1;
  }
  return Pack(negative, mantissa == 0 ? 0 : exponent, mantissa);
}

// An operand unpacked: its class, sign, biased exponent (normalised for denormals, so it
// may be below 1) and significand with the integer bit at 63.
struct Unpacked {
  Kind kind;
  bool negative;
  int32_t exponent;
  uint64_t sig;
  bool denormal;  // a denormal in its own format (DE)
  Float80 raw;    // the extended form (NaNs keep their payload)
};

Unpacked Unpack(Float80 v) {
  Unpacked u{KindOf(v), v.Negative(), v.Exponent(), v.mantissa, false, v};
  if (u.kind == Kind::Denormal) {
    u.denormal = true;
    const int shift = std::countl_zero(v.mantissa);
    u.sig = v.mantissa << shift;
    u.exponent = 1 - shift;
  }
  return u;
}

// A single or double as an extended value, exactly; SNaNs keep their signalling form here.
Unpacked UnpackBinary(uint64_t bits, int fractionBits, int exponentBits) {
  const int bias = (1 << (exponentBits - 1)) - 1;
  const bool negative = (bits >> (fractionBits + exponentBits)) & 1;
  const auto e = static_cast<int>((bits >> fractionBits) & ((1u << exponentBits) - 1));
  const uint64_t fraction = bits & ((uint64_t{1} << fractionBits) - 1);
  Unpacked u{Kind::Normal, negative, 0, 0, false, {}};
  if (e == (1 << exponentBits) - 1) {
    const uint64_t m = IntegerBit | (fraction << (63 - fractionBits));
    u.raw = Pack(negative, MaxExponent, m);
    u.kind = KindOf(u.raw);
    u.exponent = MaxExponent;
    u.sig = m;
    return u;
  }
  if (e == 0) {
    if (fraction == 0) {
      u.kind = Kind::Zero;
      u.raw = Zero(negative);
      return u;
    }
    const int shift = std::countl_zero(fraction);
    u.sig = fraction << shift;
    u.exponent = ExponentBias - bias + 1 - (shift - (63 - fractionBits));
    u.denormal = true;
  } else {
    u.sig = IntegerBit | (fraction << (63 - fractionBits));
    u.exponent = e - bias + ExponentBias;
  }
  u.raw = Pack(negative, u.exponent, u.sig);
  return u;
}

Unpacked UnpackInteger(int64_t v) {
  if (v == 0) return {Kind::Zero, false, 0, 0, false, Zero(false)};
  const bool negative = v < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const int shift = std::countl_zero(magnitude);
  Unpacked u{Kind::Normal, negative, ExponentBias + 63 - shift, magnitude << shift, false, {}};
  u.raw = Pack(negative, u.exponent, u.sig);
  return u;
}

Unpacked UnpackMemory(MemoryOperand x) {
  switch (x.format) {
    case MemoryOperand::Single: return UnpackBinary(x.bits & 0xFFFFFFFFu, 23, 8);
    case MemoryOperand::Double: return UnpackBinary(x.bits, 52, 11);
    case MemoryOperand::Int16: return UnpackInteger(static_cast<int16_t>(x.bits));
    case MemoryOperand::Int32: return UnpackInteger(static_cast<int32_t>(x.bits));
  }
  return UnpackInteger(0);
}

bool IsNaN(const Unpacked& u) { return u.kind == Kind::QuietNaN || u.kind == Kind::SignalingNaN; }

// The NaN result of two operands of which one at least is a NaN: a quiet one before a
// signalling one, else the larger significand.
Float80 PropagateNaN(const Unpacked& a, const Unpacked& b, uint16_t& flags) {
  if (a.kind == Kind::SignalingNaN || b.kind == Kind::SignalingNaN) flags |= IE;
  if (!IsNaN(b)) return Quiet(a.raw);
  if (!IsNaN(a)) return Quiet(b.raw);
  if (a.kind != b.kind) return Quiet(a.kind == Kind::QuietNaN ? a.raw : b.raw);
  const uint64_t ma = a.raw.mantissa & ~QuietBit, mb = b.raw.mantissa & ~QuietBit;
  if (ma != mb) return Quiet(ma > mb ? a.raw : b.raw);
  return Quiet(a.raw.Negative() ? b.raw : a.raw);
}

// A finished result. An unmasked denormal operand stops the x87 before it computes: only
// DE is raised and C1 is clear (the unit stores nothing then).
Outcome Done(Float80 v, uint16_t flags, Env env) {
  if ((flags & DE) && !(env.control & DE)) flags = DE;
  return {v, static_cast<uint16_t>(flags | (env.conditions & KeptConditions))};
}

Outcome Invalid(uint16_t flags, Env env) { return Done(Indefinite, flags | IE, env); }

// The exact sum of a and b (b's sign flipped for a subtraction), rounded.
Outcome AddUnpacked(Unpacked a, Unpacked b, bool subtract, Env env, uint16_t flags) {
  if (subtract) b.negative = !b.negative;
  if (a.denormal || b.denormal) flags |= DE;
  if (a.kind == Kind::Infinity || b.kind == Kind::Infinity) {
    if (a.kind == Kind::Infinity && b.kind == Kind::Infinity && a.negative != b.negative) return Invalid(flags, env);
    return Done(Infinity(a.kind == Kind::Infinity ? a.negative : b.negative), flags, env);
  }
  if (a.denormal || b.denormal) flags |= DE;
  const Rounding rc = RoundingOf(env);
  if (a.kind == Kind::Zero && b.kind == Kind::Zero) {
    const bool negative = a.negative == b.negative ? a.negative : rc == Rounding::Down;
    return Done(Zero(negative), flags, env);
  }
  if (a.kind == Kind::Zero) a = {b.kind, b.negative, b.exponent, 0, false, {}};
  if (b.kind == Kind::Zero) b = {a.kind, a.negative, a.exponent, 0, false, {}};
  // Integer bits at 126: one bit of headroom for the carry.
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.sig < b.sig)) std::swap(a, b);
  u128 x = u128{a.sig} << 63;
  u128 y = u128{b.sig} << 63;
  const int32_t diff = a.exponent - b.exponent;
  if (diff >= 127) {
    y = y != 0 ? 1 : 0;
  } else if (diff > 0) {
    const u128 lost = y & ((u128{1} << diff) - 1);
    y = (y >> diff) | (lost != 0 ? 1 : 0);
  }
  uint16_t f = flags;
  if (a.negative == b.negative) {
    const Float80 r = Round(a.negative, a.exponent + 1, x + y, PrecisionOf(env), rc, f);
    return Done(r, f, env);
  }
  const u128 d = x - y;
  if (d == 0) return Done(Zero(rc == Rounding::Down), f, env);
  const Float80 r = Round(a.negative, a.exponent + 1, d, PrecisionOf(env), rc, f);
  return Done(r, f, env);
}

Outcome MultiplyUnpacked(const Unpacked& a, const Unpacked& b, Env env, uint16_t flags) {
  const bool negative = a.negative != b.negative;
  if (a.kind == Kind::Infinity || b.kind == Kind::Infinity) {
    if (a.kind == Kind::Zero || b.kind == Kind::Zero) return Invalid(flags, env);
    if (a.denormal || b.denormal) flags |= DE;
    return Done(Infinity(negative), flags, env);
  }
  if (a.denormal || b.denormal) flags |= DE;
  if (a.kind == Kind::Zero || b.kind == Kind::Zero) return Done(Zero(negative), flags, env);
  const u128 product = u128{a.sig} * b.sig;  // integer bit at 126 or 127
  uint16_t f = flags;
  const Float80 r = Round(negative, a.exponent + b.exponent - ExponentBias + 1, product, PrecisionOf(env), RoundingOf(env), f);
  return Done(r, f, env);
}

Outcome DivideUnpacked(const Unpacked& a, const Unpacked& b, Env env, uint16_t flags) {
  const bool negative = a.negative != b.negative;
  if (a.kind == Kind::Infinity) {
    if (b.kind == Kind::Infinity) return Invalid(flags, env);
    if (b.denormal) flags |= DE;
    return Done(Infinity(negative), flags, env);
  }
  if (b.kind == Kind::Infinity) {
    if (a.denormal) flags |= DE;
    return Done(Zero(negative), flags, env);
  }
  if (b.kind == Kind::Zero) {
    if (a.kind == Kind::Zero) return Invalid(flags, env);
    return Done(Infinity(negative), flags | ZE, env);  // no DE for a denormal dividend
  }
  if (a.denormal || b.denormal) flags |= DE;
  if (a.kind == Kind::Zero) return Done(Zero(negative), flags, env);
  const bool smaller = a.sig < b.sig;
  const u128 num = u128{a.sig} << (smaller ? 64 : 63);
  const u128 q = num / b.sig;  // 64 bits, the integer bit at 63
  const u128 r = num % b.sig;
  const u128 q2 = (r << 64) / b.sig;
  const u128 r2 = (r << 64) % b.sig;
  const u128 sig = (q << 64) | q2 | (r2 != 0 ? 1 : 0);
  uint16_t f = flags;
  const int32_t exponent = a.exponent - b.exponent + ExponentBias - (smaller ? 1 : 0);
  const Float80 res = Round(negative, exponent, sig, PrecisionOf(env), RoundingOf(env), f);
  return Done(res, f, env);
}

// The arithmetic of two unpacked operands, after the checks for NaNs and unsupported forms.
Outcome Arithmetic(Binary op, const Unpacked& a, const Unpacked& b, Env env) {
  uint16_t flags = 0;
  if (a.kind == Kind::Unsupported || b.kind == Kind::Unsupported) return Invalid(0, env);
  if (IsNaN(a) || IsNaN(b)) {
    const Float80 n = PropagateNaN(a, b, flags);
    return Done(n, flags, env);
  }
  switch (op) {
    case Binary::Add: return AddUnpacked(a, b, false, env, flags);
    case Binary::Sub: return AddUnpacked(a, b, true, env, flags);
    case Binary::SubR: return AddUnpacked(b, a, true, env, flags);
    case Binary::Mul: return MultiplyUnpacked(a, b, env, flags);
    case Binary::Div: return DivideUnpacked(a, b, env, flags);
    case Binary::DivR: return DivideUnpacked(b, a, env, flags);
    default: return Invalid(0, env);
  }
}

// ---- long double for the transcendental instructions ----

long double ToLong(Float80 v) {
  const long double m = std::ldexp(static_cast<long double>(v.mantissa), v.Exponent() - ExponentBias - 63 + (v.Exponent() == 0 ? 1 : 0));
  return v.Negative() ? -m : m;
}

Float80 FromLong(long double x, Env env, uint16_t& flags) {
  if (std::isnan(x)) return Indefinite;
  if (std::isinf(x)) return Infinity(x < 0);
  if (x == 0) return Zero(std::signbit(x));
  int e = 0;
  const long double m = std::frexp(std::fabs(x), &e);  // [0.5, 1)
  const long double scaled = std::ldexp(m, 127);
  const auto high = static_cast<uint64_t>(std::ldexp(scaled, -64));
  const long double rest = scaled - std::ldexp(static_cast<long double>(high), 64);
  const auto low = static_cast<uint64_t>(rest);
  const u128 sig = (u128{high} << 64) | low;
  return Round(x < 0, e + ExponentBias, sig, PrecisionOf(env), RoundingOf(env), flags);  // x = m * 2^e
}

Outcome ViaLong(long double x, Env env) {
  uint16_t flags = PE;
  const Float80 r = FromLong(x, env, flags);
  return Done(r, flags, env);
}

// Rounds the integer-valued part of u per RC: the magnitude as an integer and whether
// something was dropped and whether it rounded up. Only for |u| < 2^64.
struct Integral {
  uint64_t magnitude;
  bool inexact, up, overflow;
};

Integral ToIntegral(const Unpacked& u, Rounding rc) {
  if (u.kind == Kind::Zero) return {0, false, false, false};
  const int32_t e = u.exponent - ExponentBias;  // value = sig * 2^(e - 63)
  if (e >= 64) return {0, false, false, true};
  u128 whole;
  u128 rest = 0, half = 0;
  if (e >= 63) {
    whole = u.sig;
  } else if (e < -1) {
    whole = 0;
    rest = 1;  // below a half
    half = 2;
  } else {
    const int drop = 63 - e;
    whole = u128{u.sig} >> drop;  // drop may be 64
    rest = u.sig & ((u128{1} << drop) - 1);
    half = u128{1} << (drop - 1);
  }
  bool up = false;
  if (rest != 0) {
    switch (rc) {
      case Rounding::Nearest: up = rest > half || (rest == half && (whole & 1)); break;
      case Rounding::Down: up = u.negative; break;
      case Rounding::Up: up = !u.negative; break;
      case Rounding::Zero: break;
    }
  }
  whole += up ? 1 : 0;
  return {static_cast<uint64_t>(whole), rest != 0, up, (whole >> 64) != 0};
}

}  // namespace

Outcome Compute(Binary op, const Float80& st0, const Float80& other, Env env) {
  const Unpacked a = Unpack(st0), b = Unpack(other);
  switch (op) {
    case Binary::Add:
    case Binary::Sub:
    case Binary::SubR:
    case Binary::Mul:
    case Binary::Div:
    case Binary::DivR: return Arithmetic(op, a, b, env);
    default: break;
  }
  if (a.kind == Kind::Unsupported || b.kind == Kind::Unsupported) return Invalid(0, env);
  uint16_t flags = 0;
  if (IsNaN(a) || IsNaN(b)) {
    const Float80 n = PropagateNaN(a, b, flags);
    return Done(n, flags, env);
  }
  const long double x = ToLong(st0), y = ToLong(other);
  switch (op) {
    case Binary::Prem: {
      const long double r = std::fmod(x, y);
      int q = 0;
      std::remquo(x - r, y, &q);
      const uint16_t bits = static_cast<uint16_t>(((q & 1) ? C1 : 0) | ((q & 2) ? 0x4000 : 0) | ((q & 4) ? 0x0100 : 0));
      uint16_t f = 0;
      return {FromLong(r, env, f), static_cast<uint16_t>(f | bits)};
    }
    case Binary::Prem1: {
      int q = 0;
      const long double r = std::remquo(x, y, &q);
      const int uq = q < 0 ? -q : q;
      const uint16_t bits = static_cast<uint16_t>(((uq & 1) ? C1 : 0) | ((uq & 2) ? 0x4000 : 0) | ((uq & 4) ? 0x0100 : 0));
      uint16_t f = 0;
      return {FromLong(r, env, f), static_cast<uint16_t>(f | bits)};
    }
    case Binary::Scale: {
      uint16_t f = 0;
      const long double r = std::ldexp(x, static_cast<int>(std::clamp<long double>(std::trunc(y), -70000, 70000)));
      return Done(FromLong(r, env, f), f, env);
    }
    case Binary::Atan: return ViaLong(std::atan2(y, x), env);
    case Binary::Yl2x: return ViaLong(y * std::log2(x), env);
    case Binary::Yl2xp1: return ViaLong(y * std::log1p(x) / std::log(2.0L), env);
    default: return Invalid(0, env);
  }
}

Outcome Compute(Binary op, const Float80& st0, MemoryOperand x, Env env) {
  return Arithmetic(op, Unpack(st0), UnpackMemory(x), env);
}

Outcome Compute(Unary op, const Float80& x, Env env) {
  const Unpacked u = Unpack(x);
  uint16_t flags = 0;
  if (u.kind == Kind::Unsupported) return Invalid(0, env);
  if (IsNaN(u)) {
    const Float80 n = PropagateNaN(u, u, flags);
    return Done(n, flags, env);
  }
  if (u.denormal) flags |= DE;
  switch (op) {
    case Unary::Sqrt: {
      if (u.kind == Kind::Zero) return Done(x, flags, env);
      if (u.negative) return Invalid(0, env);  // before the denormal operand
      if (u.kind == Kind::Infinity) return Done(x, flags, env);
      const int32_t e = u.exponent - ExponentBias;
      const bool odd = (e & 1) != 0;
      const u128 n = u128{u.sig} << (odd ? 64 : 63);
      // The integer square root of n (2^126 <= n < 2^128): a double's estimate, Newton's
      // steps, then the last unit fixed.
      const double estimate = std::sqrt(static_cast<double>(n));
      uint64_t r = estimate >= 18446744073709551615.0 ? ~uint64_t{0} : static_cast<uint64_t>(estimate);
      if (r < IntegerBit) r = IntegerBit;
      for (int i = 0; i < 3; ++i) {
        const u128 next = (u128{r} + n / r) >> 1;
        r = next > ~uint64_t{0} ? ~uint64_t{0} : static_cast<uint64_t>(next);
      }
      while (u128{r} * r > n) --r;
      while (r != ~uint64_t{0} && u128{r + 1} * (r + 1) <= n) ++r;
      const u128 rem = n - u128{r} * r;
      u128 sig = u128{r} << 64;
      if (rem > r) sig |= (u128{1} << 63) | 1;
      else if (rem != 0) sig |= 1;
      const int32_t exponent = (odd ? (e - 1) / 2 : e / 2) + ExponentBias;
      uint16_t f = flags;
      const Float80 res = Round(false, exponent, sig, PrecisionOf(env), RoundingOf(env), f);
      return Done(res, f, env);
    }
    case Unary::Round: {
      if (u.kind == Kind::Zero || u.kind == Kind::Infinity) return Done(x, flags, env);
      const Integral i = ToIntegral(u, RoundingOf(env));
      if (i.overflow || u.exponent - ExponentBias >= 63) return Done(x, flags, env);
      if (i.inexact) flags |= PE | (i.up ? C1 : 0);
      const Unpacked v = UnpackInteger(static_cast<int64_t>(i.magnitude));
      return Done(i.magnitude == 0 ? Zero(u.negative) : Pack(u.negative, v.exponent, v.sig), flags, env);
    }
    case Unary::Sin: return ViaLong(std::sin(ToLong(x)), env);
    case Unary::Cos: return ViaLong(std::cos(ToLong(x)), env);
    case Unary::Exp2m1: return ViaLong(std::expm1(ToLong(x) * std::log(2.0L)), env);
  }
  return Invalid(0, env);
}

PairOutcome Compute(Split op, const Float80& x, Env env) {
  const Unpacked u = Unpack(x);
  uint16_t flags = 0;
  if (u.kind == Kind::Unsupported) return {Indefinite, Indefinite, static_cast<uint16_t>(IE | (env.conditions & KeptConditions)), true};
  if (IsNaN(u)) {
    const Float80 n = PropagateNaN(u, u, flags);
    return {n, n, static_cast<uint16_t>(flags | (env.conditions & KeptConditions)), true};
  }
  const long double v = ToLong(x);
  switch (op) {
    case Split::Extract: {
      if (u.kind == Kind::Zero) return {Infinity(true), x, static_cast<uint16_t>(ZE | (env.conditions & KeptConditions)), true};
      if (u.kind == Kind::Infinity) return {Infinity(false), x, static_cast<uint16_t>(env.conditions & KeptConditions), true};
      const Outcome e = Done(Pack(false, 0, 0), 0, env);
      uint16_t f = u.denormal ? DE : 0;
      const Float80 exponent = FromLong(static_cast<long double>(u.exponent - ExponentBias), env, f);
      return {exponent, Pack(u.negative, ExponentBias, u.sig), static_cast<uint16_t>(f | (e.flags & KeptConditions)), true};
    }
    case Split::SinCos: {
      uint16_t f = PE;
      const Float80 s = FromLong(std::sin(v), env, f), c = FromLong(std::cos(v), env, f);
      return {s, c, static_cast<uint16_t>(f | (env.conditions & 0x4100)), true};
    }
    case Split::Tan: {
      uint16_t f = PE;
      const Float80 t = FromLong(std::tan(v), env, f);
      return {t, Pack(false, ExponentBias, IntegerBit), static_cast<uint16_t>(f | (env.conditions & 0x4100)), true};
    }
  }
  return {};
}

Outcome Load(Constant c, Env env) {
  // The constants to 66 bits: the 64 the x87 keeps and two more that decide its rounding.
  struct Exact {
    uint64_t high;
    uint8_t low2;
    int exponent;
  };
  static constexpr Exact Table[] = {
      {0x8000000000000000ull, 0, 0x3FFF},  // 1
      {0xD49A784BCD1B8AFEull, 1, 0x4000},  // log2(10)
      {0xB8AA3B295C17F0BBull, 3, 0x3FFF},  // log2(e)
      {0xC90FDAA22168C234ull, 3, 0x4000},  // pi
      {0x9A209A84FBCFF798ull, 2, 0x3FFD},  // log10(2)
      {0xB17217F7D1CF79ABull, 3, 0x3FFE},  // ln(2)
      {0, 0, 0},                           // 0
  };
  const Exact& e = Table[static_cast<int>(c)];
  uint16_t flags = 0;
  if (e.high == 0) return Done(Zero(false), 0, env);
  const u128 sig = (u128{e.high} << 64) | (u128{e.low2} << 62) | (e.low2 ? 1 : 0);
  const Float80 r = Round(false, e.exponent, sig, 64, RoundingOf(env), flags);
  // The constants are not inexact for the x87, and they take RC but not PC.
  return Done(r, 0, env);
}

uint16_t Compare(const Float80& a, const Float80& b, Ordering ordering, Env env) {
  const Unpacked x = Unpack(a), y = Unpack(b);
  uint16_t flags = 0;
  const uint16_t unordered = 0x4500;
  if (x.kind == Kind::Unsupported || y.kind == Kind::Unsupported) return IE | unordered;
  if (IsNaN(x) || IsNaN(y)) {
    const bool signaling = x.kind == Kind::SignalingNaN || y.kind == Kind::SignalingNaN;
    if (ordering == Ordering::Signaling || signaling) flags |= IE;
    return flags | unordered;
  }
  if (x.denormal || y.denormal) flags |= DE;
  (void)env;
  // The order of the values: compare sign, exponent, significand.
  auto key = [](const Unpacked& u) -> int {
    return u.kind == Kind::Zero ? 0 : u.negative ? -1 : 1;
  };
  int order = 0;
  const int kx = key(x), ky = key(y);
  if (kx != ky) {
    order = kx < ky ? -1 : 1;
  } else if (kx != 0) {
    const bool infX = x.kind == Kind::Infinity, infY = y.kind == Kind::Infinity;
    int mag = 0;
    if (infX || infY) mag = infX == infY ? 0 : infX ? 1 : -1;
    else if (x.exponent != y.exponent) mag = x.exponent < y.exponent ? -1 : 1;
    else if (x.sig != y.sig) mag = x.sig < y.sig ? -1 : 1;
    order = kx < 0 ? -mag : mag;
  }
  if (order < 0) return flags | 0x0100;  // C0
  if (order == 0) return flags | 0x4000;  // C3
  return flags;
}

uint16_t Compare(const Float80& st0, MemoryOperand x, Env env) {
  const Unpacked m = UnpackMemory(x);
  uint16_t flags = m.denormal ? DE : 0;
  const Unpacked a = Unpack(st0);
  if (IsNaN(a) || IsNaN(m) || a.kind == Kind::Unsupported) flags = 0;
  // The operand as an extended value (a signalling NaN stays signalling for the comparison).
  const uint16_t r = Compare(st0, m.raw, Ordering::Signaling, env);
  return static_cast<uint16_t>(r | flags);
}

Outcome LoadSingle(uint32_t bits, Env env) {
  const Unpacked u = UnpackBinary(bits, 23, 8);
  uint16_t flags = u.denormal ? DE : 0;
  Float80 v = u.raw;
  if (u.kind == Kind::SignalingNaN) {
    flags |= IE;
    v = Quiet(v);
  }
  return {v, static_cast<uint16_t>(flags | (env.conditions & KeptConditions))};
}

Outcome LoadDouble(uint64_t bits, Env env) {
  const Unpacked u = UnpackBinary(bits, 52, 11);
  uint16_t flags = u.denormal ? DE : 0;
  Float80 v = u.raw;
  if (u.kind == Kind::SignalingNaN) {
    flags |= IE;
    v = Quiet(v);
  }
  return {v, static_cast<uint16_t>(flags | (env.conditions & KeptConditions))};
}

namespace {

// A store to a binary format of `fractionBits` and `exponentBits`: rounded per RC, with
// that format's range, denormals and overflow.
Stored StoreBinary(Float80 x, int fractionBits, int exponentBits, Env env) {
  const Unpacked u = Unpack(x);
  const uint16_t kept = env.conditions & KeptConditions;
  const int bias = (1 << (exponentBits - 1)) - 1;
  const uint64_t signBit = uint64_t{1} << (fractionBits + exponentBits);
  const uint64_t expAll = (uint64_t{1} << exponentBits) - 1;
  const uint64_t sign = u.negative ? signBit : 0;
  const uint64_t quietNaN = (expAll << fractionBits) | (uint64_t{1} << (fractionBits - 1));
  if (u.kind == Kind::Unsupported) return {signBit | quietNaN, 0, static_cast<uint16_t>(IE | kept)};
  if (IsNaN(u)) {
    const uint16_t f = u.kind == Kind::SignalingNaN ? IE : 0;
    const uint64_t payload = (x.mantissa & ~IntegerBit) >> (63 - fractionBits);
    return {sign | (expAll << fractionBits) | payload | (uint64_t{1} << (fractionBits - 1)), 0, static_cast<uint16_t>(f | kept)};
  }
  if (u.kind == Kind::Infinity) return {sign | (expAll << fractionBits), 0, kept};
  if (u.kind == Kind::Zero) return {sign, 0, kept};
  uint16_t flags = 0;  // a store raises no DE
  // Round at the target's precision: its own exponent range, denormals below it.
  int32_t e = u.exponent - ExponentBias + bias;  // the target's biased exponent
  const Rounding rc = RoundingOf(env);
  int keep = fractionBits + 1;
  bool tiny = false;
  if (e <= 0) {
    tiny = true;
    keep -= 1 - e;
    e = 0;
  }
  uint64_t kept64 = 0;
  bool inexact = false, up = false;
  if (keep <= 0) {
    inexact = true;
    switch (rc) {
      case Rounding::Nearest: up = keep == 0 && u.sig > IntegerBit; break;
      case Rounding::Down: up = u.negative; break;
      case Rounding::Up: up = !u.negative; break;
      case Rounding::Zero: break;
    }
    kept64 = up ? 1 : 0;
  } else {
    const int drop = 64 - keep;
    kept64 = u.sig >> drop;
    const uint64_t rest = drop == 0 ? 0 : u.sig & ((uint64_t{1} << drop) - 1);
    const uint64_t half = drop == 0 ? 0 : uint64_t{1} << (drop - 1);
    inexact = rest != 0;
    if (inexact) {
      switch (rc) {
        case Rounding::Nearest: up = rest > half || (rest == half && (kept64 & 1)); break;
        case Rounding::Down: up = u.negative; break;
        case Rounding::Up: up = !u.negative; break;
        case Rounding::Zero: break;
      }
    }
    kept64 += up ? 1 : 0;
  }
  // kept64 holds the significand with its integer bit at fractionBits (normal) or lower.
  uint64_t exponentField;
  if (tiny) {
    exponentField = (kept64 >> fractionBits) ? 1 : 0;
  } else {
    if (kept64 >> (fractionBits + 1)) {
      kept64 >>= 1;
      ++e;
    }
    exponentField = static_cast<uint64_t>(e);
  }
  // Unmasked, an overflow or a tiny result (inexact or not) is all the store reports; it
  // writes nothing then.
  if (!tiny && e >= static_cast<int32_t>(expAll) && !(env.control & OE)) return {0, 0, static_cast<uint16_t>(OE | kept)};
  if (tiny && !(env.control & UE)) return {0, 0, static_cast<uint16_t>(UE | kept)};
  if (!tiny && e >= static_cast<int32_t>(expAll)) {
    flags |= OE | PE;
    const bool toInfinity = rc == Rounding::Nearest || (rc == Rounding::Up && !u.negative) || (rc == Rounding::Down && u.negative);
    if (toInfinity) return {sign | (expAll << fractionBits), 0, static_cast<uint16_t>(flags | C1 | kept)};
    return {sign | ((expAll - 1) << fractionBits) | ((uint64_t{1} << fractionBits) - 1), 0, static_cast<uint16_t>(flags | kept)};
  }
  if (inexact) flags |= PE | (up ? C1 : 0) | (tiny ? UE : 0);
  const uint64_t fraction = kept64 & ((uint64_t{1} << fractionBits) - 1);
  return {sign | (exponentField << fractionBits) | fraction, 0, static_cast<uint16_t>(flags | kept)};
}

}  // namespace

Stored StoreSingle(const Float80& x, Env env) { return StoreBinary(x, 23, 8, env); }
Stored StoreDouble(const Float80& x, Env env) { return StoreBinary(x, 52, 11, env); }

Stored StoreInteger(const Float80& x, int bytes, Env env) {
  const Unpacked u = Unpack(x);
  const uint16_t kept = env.conditions & KeptConditions;
  const uint64_t indefinite = uint64_t{1} << (8 * bytes - 1);
  if (u.kind == Kind::Unsupported || IsNaN(u) || u.kind == Kind::Infinity) return {indefinite, 0, static_cast<uint16_t>(IE | kept)};
  uint16_t flags = 0;
  const Integral i = ToIntegral(u, RoundingOf(env));
  const uint64_t limit = indefinite - (u.negative ? 0 : 1);  // the largest magnitude
  if (i.overflow || i.magnitude > limit) return {indefinite, 0, static_cast<uint16_t>(IE | kept)};
  if (i.inexact) flags |= PE | (i.up ? C1 : 0);
  const uint64_t value = u.negative ? 0 - i.magnitude : i.magnitude;
  const uint64_t mask = bytes == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
  return {value & mask, 0, static_cast<uint16_t>(flags | kept)};
}

Stored StoreBcd(const Float80& x, Env env) {
  const Unpacked u = Unpack(x);
  const uint16_t kept = env.conditions & KeptConditions;
  const Stored indefinite{0xC000000000000000ull, 0xFFFF, static_cast<uint16_t>(IE | kept)};
  if (u.kind == Kind::Unsupported || IsNaN(u) || u.kind == Kind::Infinity) return indefinite;
  uint16_t flags = 0;
  const Integral i = ToIntegral(u, RoundingOf(env));
  if (i.overflow || i.magnitude > 999999999999999999ull) return indefinite;
  if (i.inexact) flags |= PE | (i.up ? C1 : 0);
  uint64_t low = 0, v = i.magnitude;
  for (int d = 0; d < 16; ++d, v /= 10) low |= (v % 10) << (4 * d);
  uint16_t high = static_cast<uint16_t>((v % 10) | ((v / 10 % 10) << 4));
  if (u.negative) high |= 0x8000;
  return {low, high, static_cast<uint16_t>(flags | kept)};
}

}  // namespace zavik::fpu::soft
