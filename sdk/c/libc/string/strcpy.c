/*
 * Copies up to and including the 0, which is stored before the loop ends.
 */
#include <string.h>

char *strcpy(char *restrict dest, const char *restrict src) {
  char *d = dest;
  while ((*d++ = *src++) != 0) {
  }
  return dest;
}
