/* Unformatted output: putchar, puts, fputc, putc, fputs, fwrite and fflush. Every byte goes
 * straight to the debug output port, so there is nothing to flush. */
#include <stdio.h>

#include "port_output.h"

int fputc(int c, FILE *stream) {
  (void)stream;
  __zavik_port_write((char)c);
  return (unsigned char)c;
}

int putc(int c, FILE *stream) { return fputc(c, stream); }

int putchar(int c) { return fputc(c, stdout); }

int fputs(const char *restrict s, FILE *restrict stream) {
  (void)stream;
  while (*s != 0) __zavik_port_write(*s++);
  return 0;
}

int puts(const char *s) {
  fputs(s, stdout);
  __zavik_port_write('\n');
  return 0;
}

size_t fwrite(const void *restrict data, size_t size, size_t count, FILE *restrict stream) {
  (void)stream;
  const char *p = data;
  for (size_t i = 0; i < size * count; ++i) __zavik_port_write(p[i]);
  return count;
}

int fflush(FILE *stream) {
  (void)stream;
  return 0;
}
