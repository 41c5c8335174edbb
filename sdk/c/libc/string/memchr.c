/*
 * Compares as unsigned char, so only c's low byte counts; n of 0 reads nothing.
 */
#include <string.h>

void *memchr(const void *s, int c, size_t n) {
  const unsigned char *p = s;
  for (; n != 0; --n, ++p)
    if (*p == (unsigned char)c) return (void *)p;
  return NULL;
}
