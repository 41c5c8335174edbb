#include "strto_digits.h"

#include <ctype.h>
#include <errno.h>

/* The value of a digit character, or 36 for none. */
static unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return (unsigned)(c - '0');
  if (c >= 'a' && c <= 'z') return (unsigned)(c - 'a') + 10u;
  if (c >= 'A' && c <= 'Z') return (unsigned)(c - 'A') + 10u;
  return 36;
}

/* v = v * base + digit in 32-bit halves; returns 1 when the result does not fit. */
static int multiply_add(uint64_t *v, unsigned base, unsigned digit) {
  const uint64_t low = (uint64_t)(uint32_t)*v * base + digit;
  const uint64_t high = (uint64_t)(uint32_t)(*v >> 32) * base + (uint32_t)(low >> 32);
  if ((uint32_t)(high >> 32) != 0) return 1;
  *v = ((uint64_t)(uint32_t)high << 32) | (uint32_t)low;
  return 0;
}

/* The base to read with and where the digits start, after a prefix 0x or 0. */
static const char *read_prefix(const char *p, int *base) {
  const int hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16;
  if ((*base == 0 || *base == 16) && hex_prefix) {
    *base = 16;
    return p + 2;
  }
  if (*base == 0) *base = p[0] == '0' ? 8 : 10;
  return p;
}

void __zavik_parse_number(const char *s, int base, struct zavik_parsed_number *n) {
  n->magnitude = 0;
  n->negative = 0;
  n->overflow = 0;
  n->end = s;
  if (base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return;
  }
  const char *p = s;
  while (isspace((unsigned char)*p)) ++p;
  if (*p == '-' || *p == '+') n->negative = *p++ == '-';
  p = read_prefix(p, &base);
  const char *digits = p;
  for (unsigned d; (d = digit_value(*p)) < (unsigned)base; ++p) {
    if (!n->overflow && multiply_add(&n->magnitude, (unsigned)base, d)) {
      n->overflow = 1;
      n->magnitude = UINT64_MAX;
    }
  }
  if (p != digits) n->end = p;
  else n->negative = 0;
}
