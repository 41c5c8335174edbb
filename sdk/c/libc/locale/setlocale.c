#include <locale.h>
#include <string.h>

/* Only "C" exists: asking (NULL), "C", "POSIX" and "" (the environment's, which is "C")
 * give "C"; another name, or a category C does not have, gives NULL and changes nothing. */
char *setlocale(int category, const char *locale) {
  static char c_locale[] = "C";
  if (category < LC_CTYPE || category > LC_ALL) return NULL;
  if (locale == NULL || locale[0] == 0 || strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0)
    return c_locale;
  return NULL;
}
