/*
 * Tests the limit before the byte, so s[max] is never read.
 */
#include <string.h>

size_t strnlen(const char *s, size_t max) {
  size_t n = 0;
  while (n < max && s[n] != 0) ++n;
  return n;
}
