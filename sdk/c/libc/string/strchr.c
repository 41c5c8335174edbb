#include <string.h>

/* The first c in s; the terminating 0 counts as part of s. */
char *strchr(const char *s, int c) {
  for (;; ++s) {
    if (*s == (char)c) return (char *)s;
    if (*s == 0) return NULL;
  }
}
