/* sin, cos and tan, correctly rounded in all but the rarest cases: the argument is reduced
 * by pi/2 held in 160 bits, the reduced argument and the result are carried as pairs of
 * long doubles (a sum hi + lo, about 128 bits), and the pair is rounded once to double.
 * fsin and friends are not used: their pi has 66 bits, so that their results near the
 * multiples of pi and for large arguments are wrong in many bits. Arguments beyond 2^32 * pi/2
 * (about 6.7e9), where the reduction would need more of pi, fall back to fsin, fcos and
 * fptan after fprem1. */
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

/* Arguments beyond the reduction: fprem1 by the x87's 2 pi, then its instructions. */
static long double reduce_by_x87(long double x) {
  long double two_pi;
  __asm__("fldpi\n\tfadd %%st(0), %%st(0)" : "=t"(two_pi));
  uint16_t status;
  do {
    __asm__("fprem1\n\tfnstsw %1" : "+t"(x), "=a"(status) : "u"(two_pi));
  } while (status & 0x0400);
  return x;
}

double sin(double x) {
  if (!__builtin_isfinite(x)) return x - x;
  if (fabs(x) < 0x1p-26) return x; /* x^3/6 is below half an ulp of x */
  if (fabs(x) > ReductionLimit) {
    long double r;
    __asm__("fsin" : "=t"(r) : "0"(reduce_by_x87(x)));
    return to_double(r);
  }
  int quadrant;
  const struct pair r = reduce(x, &quadrant);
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
  if (fabs(x) > ReductionLimit) {
    long double r;
    __asm__("fcos" : "=t"(r) : "0"(reduce_by_x87(x)));
    return to_double(r);
  }
  int quadrant;
  const struct pair r = reduce(x, &quadrant);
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
  if (fabs(x) > ReductionLimit) {
    long double r, one;
    __asm__("fptan" : "=t"(one), "=u"(r) : "0"(reduce_by_x87(x)));
    (void)one;
    return to_double(r);
  }
  int quadrant;
  const struct pair r = reduce(x, &quadrant);
  if (quadrant & 1) return rounded(negated(divided(cosine(r), sine(r))));
  return rounded(divided(sine(r), cosine(r)));
}
