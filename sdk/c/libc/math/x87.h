/* Helpers of the x87 math functions: results leave the 80-bit registers through memory,
 * rounded once to double, and the control word's rounding and precision fields. */
#ifndef ZAVIK_LIBC_X87_H
#define ZAVIK_LIBC_X87_H

#include <stdint.h>

static inline double to_double(long double v) {
  volatile double d = (double)v;
  return d;
}

static inline float to_float(long double v) {
  volatile float f = (float)v;
  return f;
}

/* The x87's default NaN (negative), as an invalid operation gives it. */
static inline double invalid(void) {
  volatile double zero = 0.0;
  return zero / zero;
}

enum {
  X87_ROUND_MASK = 0x0C00,
  X87_ROUND_NEAREST = 0x0000,
  X87_ROUND_DOWN = 0x0400,
  X87_ROUND_UP = 0x0800,
  X87_ROUND_ZERO = 0x0C00,
  X87_PRECISION_MASK = 0x0300,
  X87_PRECISION_SINGLE = 0x0000,
  X87_PRECISION_DOUBLE = 0x0200,
};

static inline uint16_t x87_control(void) {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

static inline void x87_set_control(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

/* frndint under the rounding mode `mode` (X87_ROUND_*). */
static inline long double x87_round_integer(long double x, uint16_t mode) {
  const uint16_t saved = x87_control();
  x87_set_control((uint16_t)((saved & ~X87_ROUND_MASK) | mode));
  long double r;
  __asm__ volatile("frndint" : "=t"(r) : "0"(x));
  x87_set_control(saved);
  return r;
}

/* 2^x for any finite x: f2xm1 on the fraction, fscale by the integer part. */
static inline long double x87_power_of_two(long double x) {
  const long double whole = x87_round_integer(x, X87_ROUND_NEAREST);
  long double fraction;
  __asm__("f2xm1" : "=t"(fraction) : "0"(x - whole));
  long double r;
  __asm__("fscale" : "=t"(r) : "0"(fraction + 1.0L), "u"(whole));
  return r;
}

/* y * log2(x) (fyl2x). */
static inline long double x87_y_log2_x(long double y, long double x) {
  long double r;
  __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
  return r;
}

#endif
