/* strtol, strtoul, strtoll, strtoull, atoi, atol and atoll. Out of range: the nearest
 * limit and errno ERANGE; strtoul and strtoull negate a value given with '-'. */
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

#include "strto_digits.h"

static void set_end(char **end, const struct zavik_parsed_number *n) {
  if (end != NULL) *end = (char *)n->end;
}

/* A signed result whose magnitude may reach `max` (or max + 1 when negative). */
static long long signed_result(const struct zavik_parsed_number *n, unsigned long long max) {
  const unsigned long long limit = n->negative ? max + 1u : max;
  if (n->overflow || n->magnitude > limit) {
    errno = ERANGE;
    return n->negative ? -(long long)(max - 1u) - 2 : (long long)max;
  }
  return n->negative ? (long long)(0u - n->magnitude) : (long long)n->magnitude;
}

/* An unsigned result of at most `max`. */
static unsigned long long unsigned_result(const struct zavik_parsed_number *n, unsigned long long max) {
  if (n->overflow || n->magnitude > max) {
    errno = ERANGE;
    return max;
  }
  return n->negative ? (0u - n->magnitude) & max : n->magnitude;
}

long strtol(const char *restrict s, char **restrict end, int base) {
  struct zavik_parsed_number n;
  __zavik_parse_number(s, base, &n);
  set_end(end, &n);
  return (long)signed_result(&n, LONG_MAX);
}

long long strtoll(const char *restrict s, char **restrict end, int base) {
  struct zavik_parsed_number n;
  __zavik_parse_number(s, base, &n);
  set_end(end, &n);
  return signed_result(&n, LLONG_MAX);
}

unsigned long strtoul(const char *restrict s, char **restrict end, int base) {
  struct zavik_parsed_number n;
  __zavik_parse_number(s, base, &n);
  set_end(end, &n);
  return (unsigned long)unsigned_result(&n, ULONG_MAX);
}

unsigned long long strtoull(const char *restrict s, char **restrict end, int base) {
  struct zavik_parsed_number n;
  __zavik_parse_number(s, base, &n);
  set_end(end, &n);
  return unsigned_result(&n, ULLONG_MAX);
}

int atoi(const char *s) { return (int)strtol(s, NULL, 10); }
long atol(const char *s) { return strtol(s, NULL, 10); }
long long atoll(const char *s) { return strtoll(s, NULL, 10); }
