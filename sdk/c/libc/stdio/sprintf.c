/* sprintf, snprintf, vsprintf and vsnprintf: formatted output into a buffer. */
#include <stdint.h>
#include <stdio.h>

#include "format.h"

/* The sink stores a byte only while count + 1 < size but counts every one: with size 4, "hello"
   stores "hel" and the count still reaches 5. */
int vsnprintf(char *restrict buffer, size_t size, const char *restrict format, va_list args) {
  struct zavik_sink out = {buffer, size, 0, 0};
  return __zavik_format(&out, format, args);
}

int vsprintf(char *restrict buffer, const char *restrict format, va_list args) {
  /* SIZE_MAX leaves the sink without a real bound, so the caller's buffer must hold the whole
     text. */
  return vsnprintf(buffer, SIZE_MAX, format, args);
}

int snprintf(char *restrict buffer, size_t size, const char *restrict format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

int sprintf(char *restrict buffer, const char *restrict format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, SIZE_MAX, format, args);
  va_end(args);
  return n;
}
