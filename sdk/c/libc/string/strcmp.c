#include <string.h>

int strcmp(const char *a, const char *b) {
  const unsigned char *x = (const unsigned char *)a;
  const unsigned char *y = (const unsigned char *)b;
  while (*x != 0 && *x == *y) ++x, ++y;
  return (int)*x - (int)*y;
}

/* The "C" locale collates by byte value. */
int strcoll(const char *a, const char *b) { return strcmp(a, b); }
