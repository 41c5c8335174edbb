/* The message of a failed assert, on the debug output, then abort. */
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>

void __zavik_assert_fail(const char *expr, const char *file, int line) {
  fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expr, file, line);
  abort();
}
