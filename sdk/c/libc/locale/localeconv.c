#include <limits.h>
#include <locale.h>

/* The numeric and monetary conventions of the "C" locale: a '.' for the decimal point, and
 * nothing else (empty strings, CHAR_MAX for "not available"). */
struct lconv *localeconv(void) {
  static char point[] = ".";
  static char none[] = "";
  static struct lconv c_conventions = {
      point, none, none, none, none, none, none, none, none, none, CHAR_MAX, CHAR_MAX,
      CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX,
      CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX};
  return &c_conventions;
}
