/* pow, correctly rounded in all but rare cases: x^y = e^(y ln x) with ln x and y ln x
 * carried as pairs of long doubles (about 128 bits), so that the up to 2^11-fold growth of
 * an error in the exponent mostly leaves the result's rounding intact (about one result in
 * 20000 is an ulp off when y ln x is in the hundreds). A pair's final rounding is
 * pair.h's. */
#include <math.h>
#include <stdint.h>

#include "pair.h"
#include "x87.h"

/* ln 2 as a part of 40 bits, whose products with exponents below 2^24 are exact, and the
 * rest; 1 / ln 2 for the quotient. */
static const long double Ln2High = 0xb17217f7d1p-40L;
static const long double Ln2Low = 0xcf79abc9e3b39804p-104L;
static const long double InverseLn2 = 0xb8aa3b295c17f0bcp-63L;

union extended {
  long double value;
  struct {
    uint64_t mantissa;
    uint16_t sign_exponent;
  } bits;
};

/* 2^k for k within the exponents of a long double. */
static long double power_of_two_exactly(int k) {
  union extended u;
  u.bits.mantissa = 0x8000000000000000u;
  u.bits.sign_exponent = (uint16_t)(16383 + k);
  return u.value;
}

/* (ln(1 + s) - ln(1 - s) - 2s) / s^3 = 2/3 + 2s^2/5 + ...: to s^32 for |s| <= 0.1716, the
 * rest below 2^-80 of the result. */
static long double atanh_tail(long double s2) {
  long double p = 2.0L / 33;
  for (int n = 31; n >= 3; n -= 2) p = p * s2 + 2.0L / n;
  return p;
}

/* ln x as a pair, for finite x > 0: x = 2^e m with m in [sqrt(1/2), sqrt(2)), and
 * ln m = 2 atanh(s) with s = (m - 1) / (m + 1). */
static struct pair log_pair(double x) {
  union extended u = {x};
  int e = (u.bits.sign_exponent & 0x7FFF) - 16383;
  u.bits.sign_exponent = 16383; /* m in [1, 2) */
  long double m = u.value;
  if (m > 1.4142135623730950488L) {
    m *= 0.5L;
    ++e;
  }
  const long double numerator = m - 1.0L, denominator = m + 1.0L; /* both exact */
  const long double s = numerator / denominator;
  const struct pair sd = two_product(s, denominator);
  const long double s_low = ((numerator - sd.hi) - sd.lo) / denominator;
  const long double s2 = s * s;
  const struct pair ln_m = fast_two_sum(2.0L * s, 2.0L * s_low * (1.0L + s2) + s * s2 * atanh_tail(s2));
  const struct pair scaled = two_sum(e * Ln2High, ln_m.hi); /* e * Ln2High exact */
  return fast_two_sum(scaled.hi, scaled.lo + ln_m.lo + e * Ln2Low);
}

/* (e^r - 1 - r) / r^2 = 1/2 + r/6 + ...: to r^17 for |r| <= 0.35. */
static long double exp_tail(long double r) {
  static const long double c[] = {1.0L / 2,        1.0L / 6,          1.0L / 24,          1.0L / 120,
                                  1.0L / 720,      1.0L / 5040,       1.0L / 40320,       1.0L / 362880,
                                  1.0L / 3628800,  1.0L / 39916800,   1.0L / 479001600,   1.0L / 6227020800,
                                  1.0L / 87178291200, 1.0L / 1307674368000, 1.0L / 20922789888000,
                                  1.0L / 355687428096000, 1.0L / 6402373705728000};
  long double p = c[16];
  for (int i = 15; i >= 0; --i) p = p * r + c[i];
  return p;
}

/* e^z rounded to double, for |z.hi| < 11000 (within a long double's range): z = k ln 2 + r,
 * e^r = 1 + r + r^2 tail(r) as a pair, times 2^k. */
static double exp_pair_rounded(struct pair z) {
  const long double k = x87_round_integer(z.hi * InverseLn2, X87_ROUND_NEAREST);
  const struct pair r = two_sum(z.hi - k * Ln2High, z.lo - k * Ln2Low); /* the first difference exact */
  const struct pair square = two_product(r.hi, r.hi);
  const struct pair one_plus = fast_two_sum(1.0L, r.hi);
  const long double tail = one_plus.lo + square.hi * exp_tail(r.hi) + square.lo * 0.5L + r.lo * (1.0L + r.hi);
  const struct pair e_r = fast_two_sum(one_plus.hi, tail);
  const long double scale = power_of_two_exactly((int)k);
  const struct pair result = {e_r.hi * scale, e_r.lo * scale};
  const long double magnitude = result.hi;
  if (!(magnitude >= 0x1p-1022L && magnitude < 0x1p1024L)) return to_double(result.hi + result.lo);
  return rounded(result);
}

static int is_integer(double y) { return __builtin_isfinite(y) && trunc(y) == y; }
static int is_odd_integer(double y) { return is_integer(y) && fmod(y, 2.0) != 0; }

/* x^y, the sign from an odd integer y; the special cases as C says. */
double pow(double x, double y) {
  if (y == 0 || x == 1) return 1.0;
  if (__builtin_isnan(x) || __builtin_isnan(y)) return x + y;
  const int odd = is_odd_integer(y);
  if (x == 0) {
    if (y < 0) return odd ? 1.0 / x : __builtin_inf();
    return odd ? x : 0.0;
  }
  if (__builtin_isinf(y)) {
    const double a = fabs(x);
    if (a == 1) return 1.0;
    return (a > 1) == (y > 0) ? __builtin_inf() : 0.0;
  }
  if (__builtin_isinf(x)) {
    const double magnitude = y > 0 ? __builtin_inf() : 0.0;
    return x < 0 && odd ? -magnitude : magnitude;
  }
  if (x < 0 && !is_integer(y)) return invalid();
  const struct pair ln_x = log_pair(fabs(x));
  struct pair z = two_product(y, ln_x.hi);
  z = fast_two_sum(z.hi, z.lo + y * ln_x.lo);
  double r;
  if (z.hi > 11000.0L)
    r = __builtin_inf();
  else if (z.hi < -11000.0L)
    r = 0.0;
  else
    r = exp_pair_rounded(z);
  return x < 0 && odd ? -r : r;
}
