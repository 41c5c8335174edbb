/*
 * Compares bytes as unsigned, so 0x80 sorts after 0x7F, and stops at a difference, a shared 0 or n
 * bytes.
 */
#include <string.h>

int strncmp(const char *a, const char *b, size_t n) {
  const unsigned char *x = (const unsigned char *)a;
  const unsigned char *y = (const unsigned char *)b;
  for (; n != 0; --n, ++x, ++y) {
    if (*x != *y) return (int)*x - (int)*y;
    if (*x == 0) break;
  }
  return 0;
}
