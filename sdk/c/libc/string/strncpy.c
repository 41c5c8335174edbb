#include <string.h>

/* Copies at most n bytes and fills the rest of the n with zeros. */
char *strncpy(char *restrict dest, const char *restrict src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i] != 0; ++i) dest[i] = src[i];
  for (; i < n; ++i) dest[i] = 0;
  return dest;
}
