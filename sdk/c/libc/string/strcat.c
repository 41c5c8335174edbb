/*
 * Overwrites dest's terminator with src, so dest needs room for both strings.
 */
#include <string.h>

char *strcat(char *restrict dest, const char *restrict src) {
  strcpy(dest + strlen(dest), src);
  return dest;
}
