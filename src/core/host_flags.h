// The flag bits of an addition, a subtraction and a plain value, taken from the host processor's own
// flags where the host is x86 (its CF, ZF and SF sit at the guest's bit positions, and
// LAHF copies them in one instruction), and computed bit by bit elsewhere. Both forms give
// the same bits; the x86 form only saves the instructions that compute them.
#pragma once

#include <cstdint>

#include "core/hot.h"
#include "core/machine.h"

namespace zavik {

// A 32-bit result and its flag bits (CF, ZF, SF and OF only).
struct FlagResult {
  uint32_t value;
  uint32_t flags;
};

// d + s: CF the carry out of bit 31, ZF, SF, and OF set when the result's sign differs
// from d's (the player's rule, not the processor's).
ZAVIK_HOT FlagResult AddFlagsPortable(uint32_t d, uint32_t s) {
  const uint64_t sum = static_cast<uint64_t>(d) + s;
  const auto r = static_cast<uint32_t>(sum);
  const uint32_t flags = static_cast<uint32_t>(sum >> 32) * CF | static_cast<uint32_t>(r == 0) * ZF |
                         ((r >> 24) & SF) | (((r ^ d) >> 20) & OF);
  return {r, flags};
}

// a - b in 32 bits: CF for a < b unsigned, ZF for a = b, SF the result's sign, OF set
// when the sign differs from "a < b signed".
ZAVIK_HOT FlagResult SubtractFlagsPortable(uint32_t a, uint32_t b) {
  const uint32_t r = a - b;
  const bool less = static_cast<int32_t>(a) < static_cast<int32_t>(b);
  const uint32_t flags = static_cast<uint32_t>(a < b) * CF | static_cast<uint32_t>(a == b) * ZF |
                         ((r >> 24) & SF) | static_cast<uint32_t>((r >> 31) != static_cast<uint32_t>(less)) * OF;
  return {r, flags};
}

// ZF for v = 0, SF for bit 31 of v.
ZAVIK_HOT uint32_t ValueFlagsPortable(uint32_t v) { return static_cast<uint32_t>(v == 0) * ZF | ((v >> 24) & SF); }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZAVIK_HOST_FLAGS 1

// LAHF puts SF, ZF, AF, PF and CF into AH at the EFLAGS positions 7, 6, 4, 2 and 0.
inline constexpr uint32_t LahfCfZfSf = CF | ZF | SF;

ZAVIK_HOT FlagResult AddFlagsHost(uint32_t d, uint32_t s) {
  uint32_t r = d;
  uint32_t ax;
  asm("addl %[s], %[r]\n\t"
      "lahf"
      : [r] "+r"(r), [ax] "=&a"(ax)
      : [s] "r"(s)
      : "cc");
  return {r, ((ax >> 8) & LahfCfZfSf) | (((r ^ d) >> 20) & OF)};
}

// The processor's OF of a subtraction is the sign XOR "a < b signed", as the player's is.
ZAVIK_HOT FlagResult SubtractFlagsHost(uint32_t a, uint32_t b) {
  uint32_t r = a;
  uint32_t ax;
  asm("subl %[b], %[r]\n\t"
      "lahf\n\t"
      "seto %%al"
      : [r] "+r"(r), [ax] "=&a"(ax)
      : [b] "r"(b)
      : "cc");
  return {r, ((ax >> 8) & LahfCfZfSf) | ((ax & 1) << 11)};
}

// ZF and SF of v (TEST v, v).
ZAVIK_HOT uint32_t ValueFlagsHost(uint32_t v) {
  uint32_t ax;
  asm("testl %[v], %[v]\n\t"
      "lahf"
      : [ax] "=a"(ax)
      : [v] "r"(v)
      : "cc");
  return (ax >> 8) & (ZF | SF);
}

ZAVIK_HOT FlagResult AddFlags(uint32_t d, uint32_t s) { return AddFlagsHost(d, s); }
ZAVIK_HOT FlagResult SubtractFlags32(uint32_t a, uint32_t b) { return SubtractFlagsHost(a, b); }
ZAVIK_HOT uint32_t ValueFlags(uint32_t v) { return ValueFlagsHost(v); }

#else
#define ZAVIK_HOST_FLAGS 0

ZAVIK_HOT FlagResult AddFlags(uint32_t d, uint32_t s) { return AddFlagsPortable(d, s); }
ZAVIK_HOT FlagResult SubtractFlags32(uint32_t a, uint32_t b) { return SubtractFlagsPortable(a, b); }
ZAVIK_HOT uint32_t ValueFlags(uint32_t v) { return ValueFlagsPortable(v); }

#endif

}  // namespace zavik
