/* The exact functions of math.h: sqrt (correctly rounded: fsqrt at the precision of the
 * result), floor, ceil, round, trunc, fmod (fprem), frexp, ldexp (fscale), modf, fabs. */
#include <math.h>

#include "x87.h"

static long double square_root(long double x, uint16_t precision) {
  const uint16_t saved = x87_control();
  x87_set_control((uint16_t)((saved & ~X87_PRECISION_MASK) | precision));
  long double r;
  __asm__ volatile("fsqrt" : "=t"(r) : "0"(x));
  x87_set_control(saved);
  return r;
}

double sqrt(double x) { return to_double(square_root(x, X87_PRECISION_DOUBLE)); }
float sqrtf(float x) { return to_float(square_root(x, X87_PRECISION_SINGLE)); }

double floor(double x) { return to_double(x87_round_integer(x, X87_ROUND_DOWN)); }
double ceil(double x) { return to_double(x87_round_integer(x, X87_ROUND_UP)); }
double trunc(double x) { return to_double(x87_round_integer(x, X87_ROUND_ZERO)); }

/* Half away from zero: x - trunc(x) is exact, so the comparison with 0.5 is too. */
double round(double x) {
  const long double t = x87_round_integer(x, X87_ROUND_ZERO);
  const long double rest = (long double)x - t;
  if (rest >= 0.5L) return to_double(t + 1.0L);
  if (rest <= -0.5L) return to_double(t - 1.0L);
  return to_double(t == 0 ? (long double)x * 0.0L : t);
}

double fabs(double x) { return __builtin_fabs(x); }

/* fprem reduces by at most 2^63 a step: repeat while C2 says it is partial. */
double fmod(double x, double y) {
  long double r = x;
  uint16_t status;
  do {
    __asm__("fprem\n\tfnstsw %1" : "+t"(r), "=a"(status) : "u"((long double)y));
  } while (status & 0x0400);
  return to_double(r);
}

double ldexp(double x, int exponent) {
  long double r;
  __asm__("fscale" : "=t"(r) : "0"((long double)x), "u"((long double)exponent));
  return to_double(r);
}

double frexp(double x, int *exponent) {
  *exponent = 0;
  if (x == 0 || __builtin_isnan(x) || __builtin_isinf(x)) return x;
  long double m = x;
  long double e;
  __asm__("fxtract" : "=t"(m), "=u"(e) : "0"(m));
  *exponent = (int)e + 1;
  return to_double(m * 0.5L);
}

double modf(double x, double *integral) {
  const double t = trunc(x);
  *integral = t;
  if (__builtin_isinf(x)) return __builtin_copysign(0.0, x);
  return __builtin_copysign(x - t, x);
}

float floorf(float x) { return to_float(x87_round_integer(x, X87_ROUND_DOWN)); }
float ceilf(float x) { return to_float(x87_round_integer(x, X87_ROUND_UP)); }
float truncf(float x) { return to_float(x87_round_integer(x, X87_ROUND_ZERO)); }
float roundf(float x) { return (float)round(x); }
float fabsf(float x) { return __builtin_fabsf(x); }
float fmodf(float x, float y) { return (float)fmod(x, y); }
float ldexpf(float x, int exponent) {
  long double r;
  __asm__("fscale" : "=t"(r) : "0"((long double)x), "u"((long double)exponent));
  return to_float(r);
}
float frexpf(float x, int *exponent) { return (float)frexp(x, exponent); }
float modff(float x, float *integral) {
  double i;
  const float r = (float)modf(x, &i);
  *integral = (float)i;
  return r;
}
