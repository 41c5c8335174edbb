/* A ZAVIK program has no environment. */
#include <stdlib.h>

char *getenv(const char *name) {
  (void)name;
  return NULL;
}
