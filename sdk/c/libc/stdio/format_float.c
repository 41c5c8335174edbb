/* Floating-point conversions of printf (f F e E g G a A): the stub of a build without a
 * floating-point unit. The argument is skipped and nothing is written. */
#include "format.h"

void __zavik_format_float(struct zavik_sink *out, const struct zavik_format_spec *spec, const void *argument) {
  (void)out;
  (void)spec;
  (void)argument;
}
