/* The printf formatter of the C library: one conversion engine writing into a sink, used
 * by printf and its relatives (a sink on the debug output port or on a buffer). */
#ifndef ZAVIK_LIBC_FORMAT_H
#define ZAVIK_LIBC_FORMAT_H

#include <stdarg.h>
#include <stddef.h>

/* Where formatted characters go: the debug output port (buffer NULL, size 0) or a buffer
 * of `size` bytes that keeps the first size - 1 characters and a terminating 0. `count`
 * counts every character, also those that did not fit. */
struct zavik_sink {
  char *buffer;
  size_t size;
  size_t count;
  int to_port;
};

/* The flags of a conversion. */
enum {
  ZAVIK_FLAG_LEFT = 1,   /* '-' */
  ZAVIK_FLAG_PLUS = 2,   /* '+' */
  ZAVIK_FLAG_SPACE = 4,  /* ' ' */
  ZAVIK_FLAG_ALT = 8,    /* '#' */
  ZAVIK_FLAG_ZERO = 16,  /* '0' */
};

/* One conversion as written: %[flags][width][.precision][length]conversion. */
struct zavik_format_spec {
  unsigned flags;
  int width;      /* 0 when none was given */
  int precision;  /* -1 when none was given */
  char length;    /* 0, 'H' (hh), 'h', 'l', 'q' (ll), 'j', 'z', 't', 'L' */
  char conversion;
};

void __zavik_sink_put(struct zavik_sink *out, char c);
void __zavik_sink_pad(struct zavik_sink *out, char c, int count);
int __zavik_format(struct zavik_sink *out, const char *format, va_list args);

/* A floating-point conversion (f F e E g G a A) of the argument whose bytes are at
 * `argument`: a double, or a long double when spec->length is 'L'. In format_float.c. */
void __zavik_format_float(struct zavik_sink *out, const struct zavik_format_spec *spec, const void *argument);

#endif
