#include <string.h>

/* Appends at most n bytes of src, always followed by a terminating 0. */
char *strncat(char *restrict dest, const char *restrict src, size_t n) {
  char *d = dest + strlen(dest);
  for (; n != 0 && *src != 0; --n) *d++ = *src++;
  *d = 0;
  return dest;
}
