/* sin, cos and tan, correctly rounded in all but the rarest cases: the argument is reduced
 * by pi/2, the reduced argument and the result are carried as pairs of long doubles (a sum
 * hi + lo, about 128 bits), and the pair is rounded once to double. Up to about 6.7e9 the
 * reduction subtracts multiples of a pi/2 held in 160 bits; beyond, it multiplies the
 * argument's 53 bits by the 224 bits of 2/pi that matter at its exponent, in integers.
 * fsin and friends are not used: their pi has 66 bits, so that their results near the
 * multiples of pi and for large arguments are wrong in many bits. */
#include <math.h>
#include <stdint.h>

#include "pair.h"
#include "x87.h"

/* pi/2 as C1 + C2 + C3 + C4: three parts of 32 bits, whose products with a quotient of up
 * to 32 bits are exact, and the remainder. */
static const long double HalfPi1 = 0xc90fdaa2p-31L;
static const long double HalfPi2 = 0x85a308d3p-65L;
static const long double HalfPi3 = 0x98cc5170p-100L;
static const long double HalfPi4 = 0xdc1cd129024e088ap-167L;
static const long double TwoOverPi = 0xa2f9836e4e44152ap-64L;

/* The largest argument the reduction takes: quotients below 2^32. */
static const double ReductionLimit = 6.7e9;

/* x - k pi/2 as a pair, with |result| <= about pi/4, and k mod 4 in *quadrant. */
static struct pair reduce(double x, int *quadrant) {
  if (fabs(x) <= 0.78539816339744828) {
    *quadrant = 0;
    return (struct pair){x, 0.0L};
  }
  const long double k = x87_round_integer(x * TwoOverPi, X87_ROUND_NEAREST);
  *quadrant = (int)((int64_t)k & 3);
  struct pair r = {x - k * HalfPi1, 0.0L}; /* exact: x and k * C1 agree in their top bits */
  const struct pair second = two_sum(r.hi, -(k * HalfPi2));
  const struct pair third = two_sum(second.hi, -(k * HalfPi3));
  r.lo = (second.lo + third.lo) - k * HalfPi4;
  return fast_two_sum(third.hi, r.lo);
}

/* The bits of 2/pi, 32 a word, the first word holding 2^-1 to 2^-32: enough for the
 * largest double's exponent and a window of 224 bits from there. */
static const uint32_t TwoOverPiBits[] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
    0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b,
    0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d};

/* pi/2 as a pair. */
static const long double HalfPiHigh = 0xc90fdaa22168c235p-63L;
static const long double HalfPiLow = -0xece675d1fc8f8cbbp-129L;

enum { WINDOW_WORDS = 7, PRODUCT_WORDS = 9 };

/* The 32 bits of 2/pi from bit `position` on (0 is the bit of 2^-1); bits before it, the
 * integer part, are 0. */
static uint32_t two_over_pi_word(int position) {
  if (position <= -32) return 0;
  if (position < 0) return TwoOverPiBits[0] >> -position;
  const int word = position / 32, shift = position % 32;
  const uint32_t high = TwoOverPiBits[word] << shift;
  return shift == 0 ? high : high | TwoOverPiBits[word + 1] >> (32 - shift);
}

/* x - k pi/2 for a large finite x (|x| >= 2^32): x = m 2^e with m an integer of 53 bits.
 * m times 224 bits of 2/pi, from the bit of 2^-(e-31) on, is x 2/pi with its binary point
 * 192 bits up from the bottom: the bits of 2/pi before the window would only add multiples
 * of 4, and those after it less than 2^-140. The two bits above the point are k mod 4; the
 * fraction below, taken to [-1/2, 1/2), times pi/2 is the result. */
static struct pair reduce_large(double x, int *quadrant) {
  union {
    double value;
    uint64_t bits;
  } u = {fabs(x)};
  const int e = (int)((u.bits >> 52) & 0x7FF) - 1075;
  const uint64_t m = (u.bits & 0xFFFFFFFFFFFFFull) | 0x10000000000000ull;
  const uint32_t factor[2] = {(uint32_t)(m >> 32), (uint32_t)m};
  uint32_t window[WINDOW_WORDS];
  for (int i = 0; i < WINDOW_WORDS; ++i) window[i] = two_over_pi_word(e - 32 + 32 * i);
  uint32_t product[PRODUCT_WORDS] = {0};
  for (int i = 1; i >= 0; --i) {
    uint64_t carry = 0;
    for (int j = WINDOW_WORDS - 1; j >= 0; --j) {
      const uint64_t t = (uint64_t)factor[i] * window[j] + product[i + j + 1] + carry;
      product[i + j + 1] = (uint32_t)t;
      carry = t >> 32;
    }
    product[i] += (uint32_t)carry;
  }
  int k = (int)(product[2] & 3);
  /* The fraction: words 3 to 8. From one half up it is taken as a negative distance. */
  int negative = 0;
  if (product[3] & 0x80000000u) {
    negative = 1;
    ++k;
    uint32_t borrow = 1;
    for (int i = PRODUCT_WORDS - 1; i >= 3; --i) {
      const uint32_t v = ~product[i] + borrow;
      borrow = borrow && v == 0;
      product[i] = v;
    }
  }
  const long double a = (long double)((uint64_t)product[3] << 32 | product[4]) * 0x1p-64L;
  const long double b = (long double)((uint64_t)product[5] << 32 | product[6]) * 0x1p-128L;
  const long double c = (long double)((uint64_t)product[7] << 32 | product[8]) * 0x1p-192L;
  const struct pair ab = two_sum(a, b);
  const struct pair fraction = fast_two_sum(ab.hi, ab.lo + c);
  const struct pair scaled = two_product(fraction.hi, HalfPiHigh);
  struct pair r = fast_two_sum(scaled.hi, scaled.lo + fraction.hi * HalfPiLow + fraction.lo * HalfPiHigh);
  if (negative != (x < 0)) r = (struct pair){-r.hi, -r.lo};
  /* x < 0: sin(-y) = -sin(y), and -y = -k pi/2 - r. */
  *quadrant = (x < 0 ? -k : k) & 3;
  return r;
}

/* sin(r) - r over r^3, on |r| <= pi/4: Taylor's series to r^23 (its rest is below 2^-80 of
 * the result). Horner's rule on r^2. */
static long double sine_tail(long double r2) {
  static const long double c[] = {
      -1.0L / 6,           1.0L / 120,           -1.0L / 5040,           1.0L / 362880,
      -1.0L / 39916800,    1.0L / 6227020800,    -1.0L / 1307674368000,  1.0L / 355687428096000,
      -1.0L / 121645100408832000, 1.0L / 51090942171709440000.0L, -1.0L / 25852016738884976640000.0L};
  long double p = c[10];
  for (int i = 9; i >= 0; --i) p = p * r2 + c[i];
  return p;
}

/* cos(r) - 1 + r^2/2 over r^4, on |r| <= pi/4: Taylor's series to r^24. */
static long double cosine_tail(long double r2) {
  static const long double c[] = {
      1.0L / 24,           -1.0L / 720,          1.0L / 40320,           -1.0L / 3628800,
      1.0L / 479001600,    -1.0L / 87178291200,  1.0L / 20922789888000,  -1.0L / 6402373705728000,
      1.0L / 2432902008176640000.0L, -1.0L / 1124000727777607680000.0L, 1.0L / 620448401733239439360000.0L};
  long double p = c[10];
  for (int i = 9; i >= 0; --i) p = p * r2 + c[i];
  return p;
}

/* sin(hi + lo) = sin(hi) + lo cos(hi), cos(hi) taken as 1 - hi^2/2. */
static struct pair sine(struct pair r) {
  const long double r2 = r.hi * r.hi;
  const long double tail = r.hi * r2 * sine_tail(r2) + r.lo * (1.0L - 0.5L * r2);
  return fast_two_sum(r.hi, tail);
}

/* cos(hi + lo) = cos(hi) - lo sin(hi), sin(hi) taken as hi; hi^2/2 exact, so that 1 - hi^2/2
 * loses nothing. */
static struct pair cosine(struct pair r) {
  const struct pair square = two_product(r.hi, r.hi);
  const struct pair one_less = fast_two_sum(1.0L, -0.5L * square.hi);
  const long double tail = one_less.lo - 0.5L * square.lo + square.hi * square.hi * cosine_tail(square.hi) -
                           r.lo * r.hi;
  return fast_two_sum(one_less.hi, tail);
}

static struct pair negated(struct pair v) { return (struct pair){-v.hi, -v.lo}; }

/* n / d as a pair: the quotient's remainder n.hi - q d.hi made exact by two_product. */
static struct pair divided(struct pair n, struct pair d) {
  const long double q = n.hi / d.hi;
  const struct pair qd = two_product(q, d.hi);
  const long double remainder = ((n.hi - qd.hi) - qd.lo) + n.lo - q * d.lo;
  return fast_two_sum(q, remainder / d.hi);
}

/* x - k pi/2 and k mod 4, for any finite x. */
static struct pair reduced(double x, int *quadrant) {
  return fabs(x) > ReductionLimit ? reduce_large(x, quadrant) : reduce(x, quadrant);
}

double sin(double x) {
  if (!__builtin_isfinite(x)) return x - x;
  if (fabs(x) < 0x1p-26) return x; /* x^3/6 is below half an ulp of x */
  int quadrant;
  const struct pair r = reduced(x, &quadrant);
  switch (quadrant) {
    case 0: return rounded(sine(r));
    case 1: return rounded(cosine(r));
    case 2: return rounded(negated(sine(r)));
    default: return rounded(negated(cosine(r)));
  }
}

double cos(double x) {
  if (!__builtin_isfinite(x)) return x - x;
  if (fabs(x) < 0x1p-27) return 1.0; /* x^2/2 is below half an ulp of 1 */
  int quadrant;
  const struct pair r = reduced(x, &quadrant);
  switch (quadrant) {
    case 0: return rounded(cosine(r));
    case 1: return rounded(negated(sine(r)));
    case 2: return rounded(negated(cosine(r)));
    default: return rounded(sine(r));
  }
}

double tan(double x) {
  if (!__builtin_isfinite(x)) return x - x;
  if (fabs(x) < 0x1p-27) return x; /* x^3/3 is below half an ulp of x */
  int quadrant;
  const struct pair r = reduced(x, &quadrant);
  if (quadrant & 1) return rounded(negated(divided(cosine(r), sine(r))));
  return rounded(divided(sine(r), cosine(r)));
}
