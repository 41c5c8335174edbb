/* Unformatted output: putchar, puts, fputc, putc, fputs, fwrite and fflush. Every byte goes
 * straight to the debug output port, so there is nothing to flush; stdin cannot be
 * written (EOF, its error flag set). */
#include <stdio.h>

#include "port_output.h"
#include "streams.h"

int fputc(int c, FILE *stream) {
  if (!__zavik_stream_writable(stream)) return EOF;
  __zavik_port_write((char)c);
  return (unsigned char)c;
}

int putc(int c, FILE *stream) { return fputc(c, stream); }

int putchar(int c) { return fputc(c, stdout); }

int fputs(const char *restrict s, FILE *restrict stream) {
  if (!__zavik_stream_writable(stream)) return EOF;
  while (*s != 0) __zavik_port_write(*s++);
  return 0;
}

int puts(const char *s) {
  fputs(s, stdout);
  __zavik_port_write('\n');
  return 0;
}

size_t fwrite(const void *restrict data, size_t size, size_t count, FILE *restrict stream) {
  if (size == 0 || count == 0) return 0;
  if (!__zavik_stream_writable(stream)) return 0;
  const char *p = data;
  for (size_t i = 0; i < size * count; ++i) __zavik_port_write(p[i]);
  return count;
}

/* Writing is unbuffered; flushing stdin (or every stream, NULL) has nothing to do either. */
int fflush(FILE *stream) {
  (void)stream;
  return 0;
}
