/* printf, vprintf, fprintf and vfprintf: formatted output to the debug output port. */
#include <stdio.h>

#include "format.h"
#include "streams.h"

/* The stream only decides whether writing is allowed: stdout and stderr reach the same port. */
int vfprintf(FILE *restrict stream, const char *restrict format, va_list args) {
  if (!__zavik_stream_writable(stream)) return -1;
  /* With the port flag set, the sink sends each byte out and never touches the buffer, so NULL and
     size 0 do no harm. */
  struct zavik_sink out = {NULL, 0, 0, 1};
  return __zavik_format(&out, format, args);
}

int vprintf(const char *restrict format, va_list args) { return vfprintf(stdout, format, args); }

int fprintf(FILE *restrict stream, const char *restrict format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(stream, format, args);
  va_end(args);
  return n;
}

int printf(const char *restrict format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(stdout, format, args);
  va_end(args);
  return n;
}
