/*
 * Returns a malloc copy the caller must free, or NULL when malloc fails.
 */
#include <stdlib.h>
#include <string.h>

char *strdup(const char *s) {
  const size_t n = strlen(s) + 1;
  char *copy = malloc(n);
  if (copy != NULL) memcpy(copy, s, n);
  return copy;
}
