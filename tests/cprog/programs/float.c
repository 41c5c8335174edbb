/* Floating point in doubles: sums, products, quotients and the conversions to and from
 * 32- and 64-bit integers. The guest runs it on the x87 with the precision control at
 * double, so that each operation rounds once, as SSE does in the native build; the
 * results are the bit patterns. */
#include "workload.h"

#if defined(__i386__) && !defined(__SSE2_MATH__)
/* The x87 at double precision, every exception masked, round to nearest. */
static void double_precision(void) {
  const unsigned short cw = 0x027F;
  __asm__ volatile("fldcw %0" : : "m"(cw));
}
#else
static void double_precision(void) {}
#endif

static uint32_t low(double d) {
  union {
    double d;
    uint64_t u;
  } v = {d};
  return (uint32_t)v.u ^ (uint32_t)(v.u >> 32);
}

void WORKLOAD(uint32_t *out) {
  double_precision();
  uint32_t seed = 12345;
  double sum = 0, product = 1, harmonic = 0;
  int32_t truncated = 0;
  for (int i = 1; i <= 20000; ++i) {
    const double x = (double)(int32_t)next_random(&seed) / 65536.0;
    sum += x;
    product *= 1.0 + x / 1e9;
    harmonic += 1.0 / i;
    truncated ^= (int32_t)(x * 3.0);
  }
  out[0] = low(sum);
  out[1] = low(product);
  out[2] = low(harmonic);
  out[3] = (uint32_t)truncated;
  out[4] = (uint32_t)(int64_t)(sum * 1000.0);
  out[5] = (uint32_t)((int64_t)(product * 1e15) >> 20);
}
