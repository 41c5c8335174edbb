/*
 * Tries each position in turn; an empty needle matches at once, even in an empty haystack.
 */
#include <string.h>

char *strstr(const char *haystack, const char *needle) {
  const size_t n = strlen(needle);
  for (; *haystack != 0 || n == 0; ++haystack) {
    if (strncmp(haystack, needle, n) == 0) return (char *)haystack;
  }
  return NULL;
}
