/*
 * Keeps the latest match; testing c before the end lets c of 0 find the terminator.
 */
#include <string.h>

char *strrchr(const char *s, int c) {
  const char *last = NULL;
  for (;; ++s) {
    if (*s == (char)c) last = s;
    if (*s == 0) return (char *)last;
  }
}
