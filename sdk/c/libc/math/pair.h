/* Arithmetic on pairs of long doubles (a value hi + lo, about 128 bits) for the math
 * functions that must round right: the error-free sums and products of the x87's 64-bit
 * significands, and the final rounding to double. */
#ifndef ZAVIK_LIBC_PAIR_H
#define ZAVIK_LIBC_PAIR_H

#include <stdint.h>

#include "x87.h"

/* A value hi + lo with |lo| at most half an ulp of hi. */
struct pair {
  long double hi;
  long double lo;
};

/* a + b exactly, for |a| >= |b| (or a == 0). */
static inline struct pair fast_two_sum(long double a, long double b) {
  const long double s = a + b;
  return (struct pair){s, b - (s - a)};
}

/* a + b exactly, for any magnitudes. */
static inline struct pair two_sum(long double a, long double b) {
  const long double s = a + b;
  const long double a_part = s - b;
  const long double b_part = s - a_part;
  return (struct pair){s, (a - a_part) + (b - b_part)};
}

/* a * b exactly: each factor split into two halves of 32 bits (Veltkamp), the four partial
 * products exact in 64 bits. */
static inline struct pair two_product(long double a, long double b) {
  const long double split = 4294967297.0L; /* 2^32 + 1 */
  const long double ta = a * split, tb = b * split;
  const long double a_high = ta - (ta - a), a_low = a - a_high;
  const long double b_high = tb - (tb - b), b_low = b - b_high;
  const long double p = a * b;
  return (struct pair){p, ((a_high * b_high - p) + a_high * b_low + a_low * b_high) + a_low * b_low};
}

/* hi + lo rounded to the nearest double. Rounding hi alone is right unless hi lies halfway
 * between two doubles (its 11 bits below a double's last are 10000000000): then lo's sign
 * decides, and the result is hi plus or minus that half ulp. For results that are
 * normal doubles. */
static inline double rounded(struct pair v) {
  union {
    long double value;
    struct {
      uint64_t mantissa;
      uint16_t sign_exponent;
    } bits;
  } u = {v.hi};
  if ((u.bits.mantissa & 0x7FF) != 0x400 || v.lo == 0) return to_double(v.hi);
  u.bits.sign_exponent = (uint16_t)((u.bits.sign_exponent & 0x7FFF) - 53);
  u.bits.mantissa = 0x8000000000000000u;
  return to_double(v.lo > 0 ? v.hi + u.value : v.hi - u.value); /* a double already: exact */
}

#endif
