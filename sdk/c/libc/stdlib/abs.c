/* abs, labs, llabs, div, ldiv, lldiv. The quotient is truncated toward zero. */
#include <stdlib.h>

int abs(int v) { return v < 0 ? -v : v; }
long labs(long v) { return v < 0 ? -v : v; }
long long llabs(long long v) { return v < 0 ? -v : v; }

div_t div(int numerator, int denominator) {
  const div_t r = {numerator / denominator, numerator % denominator};
  return r;
}

ldiv_t ldiv(long numerator, long denominator) {
  const ldiv_t r = {numerator / denominator, numerator % denominator};
  return r;
}

lldiv_t lldiv(long long numerator, long long denominator) {
  const lldiv_t r = {numerator / denominator, numerator % denominator};
  return r;
}
