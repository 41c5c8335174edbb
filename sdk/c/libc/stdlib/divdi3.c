/* The 64-bit division gcc calls on i386 (__udivdi3, __umoddi3, __divdi3, __moddi3 and
 * their combined forms), in place of libgcc's: Debian's libgcc starts every function with
 * ENDBR32 (F3 0F 1E FB), a hint NOP of later processors that is no 80386 instruction. The
 * library comes before libgcc at the link, so these are the ones taken. A zero divisor
 * divides by zero as DIV does. */
#include <stdint.h>

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t *remainder);
uint64_t __udivdi3(uint64_t n, uint64_t d);
uint64_t __umoddi3(uint64_t n, uint64_t d);
int64_t __divmoddi4(int64_t n, int64_t d, int64_t *remainder);
int64_t __divdi3(int64_t n, int64_t d);
int64_t __moddi3(int64_t n, int64_t d);

/* high:low / d with high < d: one DIV. */
static uint32_t divide_step(uint32_t high, uint32_t low, uint32_t d, uint32_t *remainder) {
  uint32_t quotient;
  __asm__("divl %4" : "=a"(quotient), "=d"(*remainder) : "a"(low), "d"(high), "rm"(d) : "cc");
  return quotient;
}

/* A divisor of 32 bits: two DIVs, the high half first. */
static uint64_t divide_by_word(uint64_t n, uint32_t d, uint64_t *remainder) {
  const uint32_t high = (uint32_t)(n >> 32);
  const uint32_t quotient_high = high / d;
  uint32_t r;
  const uint32_t quotient_low = divide_step(high % d, (uint32_t)n, d, &r);
  *remainder = r;
  return ((uint64_t)quotient_high << 32) | quotient_low;
}

/* A divisor of more than 32 bits: the quotient has at most 32; one bit a step. */
static uint64_t divide_long(uint64_t n, uint64_t d, uint64_t *remainder) {
  uint64_t r = 0;
  uint32_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    r = (r << 1) | ((n >> bit) & 1u);
    if (r >= d) {
      r -= d;
      if (bit < 32) quotient |= 1u << bit;
    }
  }
  *remainder = r;
  return quotient;
}

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t *remainder) {
  uint64_t r;
  const uint64_t q = (d >> 32) == 0 ? divide_by_word(n, (uint32_t)d, &r) : divide_long(n, d, &r);
  if (remainder != 0) *remainder = r;
  return q;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) { return __udivmoddi4(n, d, 0); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  __udivmoddi4(n, d, &r);
  return r;
}

static uint64_t magnitude(int64_t v) { return v < 0 ? 0u - (uint64_t)v : (uint64_t)v; }

/* The quotient is truncated toward zero; the remainder has the sign of n. */
int64_t __divmoddi4(int64_t n, int64_t d, int64_t *remainder) {
  uint64_t r;
  const uint64_t q = __udivmoddi4(magnitude(n), magnitude(d), &r);
  if (remainder != 0) *remainder = n < 0 ? (int64_t)(0u - r) : (int64_t)r;
  return (n < 0) != (d < 0) ? (int64_t)(0u - q) : (int64_t)q;
}

int64_t __divdi3(int64_t n, int64_t d) { return __divmoddi4(n, d, 0); }

int64_t __moddi3(int64_t n, int64_t d) {
  int64_t r;
  __divmoddi4(n, d, &r);
  return r;
}
