#include <string.h>

/* Splits s into tokens separated by bytes of `delim`; NULL continues the last string. */
char *strtok(char *restrict s, const char *restrict delim) {
  static char *rest;
  if (s == NULL) s = rest;
  if (s == NULL) return NULL;
  s += strspn(s, delim);
  if (*s == 0) {
    rest = NULL;
    return NULL;
  }
  char *end = s + strcspn(s, delim);
  if (*end != 0) {
    *end = 0;
    rest = end + 1;
  } else {
    rest = NULL;
  }
  return s;
}
