/* The inverse trigonometric, exponential and logarithmic functions of math.h on the x87's
 * instructions (fpatan, f2xm1, fyl2x, fscale), computed in 80 bits and rounded once to
 * double; the last bits may differ from other libraries'. sin, cos and tan are in
 * trigonometric.c, pow in power.c. */
#include <math.h>

#include "x87.h"

static long double arc_tangent2(long double y, long double x) {
  long double r;
  __asm__("fpatan" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
  return r;
}

double atan2(double y, double x) { return to_double(arc_tangent2(y, x)); }
double atan(double x) { return to_double(arc_tangent2(x, 1.0L)); }

static long double root(long double x) {
  long double r;
  __asm__("fsqrt" : "=t"(r) : "0"(x));
  return r;
}

/* asin x = atan2(x, sqrt(1 - x^2)), acos x = atan2(sqrt(1 - x^2), x); NaN outside [-1, 1]. */
double asin(double x) {
  if (!(x >= -1.0 && x <= 1.0)) return invalid();
  const long double e = x;
  return to_double(arc_tangent2(e, root((1.0L - e) * (1.0L + e))));
}

double acos(double x) {
  if (!(x >= -1.0 && x <= 1.0)) return invalid();
  const long double e = x;
  return to_double(arc_tangent2(root((1.0L - e) * (1.0L + e)), e));
}

/* 2^x with the limits f2xm1 and fscale need: infinities and overflow answered first. */
static long double power_of_two(long double x) {
  if (__builtin_isnan(x)) return x;
  if (x > 20000.0L) return __builtin_infl();
  if (x < -20000.0L) return 0.0L;
  return x87_power_of_two(x);
}

double exp2(double x) { return to_double(power_of_two(x)); }

double exp(double x) {
  long double log2_e;
  __asm__("fldl2e" : "=t"(log2_e));
  return to_double(power_of_two(log2_e * x));
}

static long double log_with(long double factor, double x) {
  if (x < 0) return invalid();
  if (x == 0) return -__builtin_infl();
  if (__builtin_isinf(x) || __builtin_isnan(x)) return x;
  return x87_y_log2_x(factor, x);
}

double log2(double x) { return to_double(log_with(1.0L, x)); }

double log(double x) {
  long double ln2;
  __asm__("fldln2" : "=t"(ln2));
  return to_double(log_with(ln2, x));
}

double log10(double x) {
  long double lg2;
  __asm__("fldlg2" : "=t"(lg2));
  return to_double(log_with(lg2, x));
}

/* In 80 bits the squares neither overflow nor underflow for doubles. */
double hypot(double x, double y) {
  if (__builtin_isinf(x) || __builtin_isinf(y)) return __builtin_inf();
  const long double a = x, b = y;
  return to_double(root(a * a + b * b));
}

float sinf(float x) { return (float)sin(x); }
float cosf(float x) { return (float)cos(x); }
float tanf(float x) { return (float)tan(x); }
float asinf(float x) { return (float)asin(x); }
float acosf(float x) { return (float)acos(x); }
float atanf(float x) { return (float)atan(x); }
float atan2f(float y, float x) { return (float)atan2(y, x); }
float expf(float x) { return (float)exp(x); }
float exp2f(float x) { return (float)exp2(x); }
float logf(float x) { return (float)log(x); }
float log2f(float x) { return (float)log2(x); }
float log10f(float x) { return (float)log10(x); }
float powf(float x, float y) { return (float)pow(x, y); }
float hypotf(float x, float y) { return (float)hypot(x, y); }
