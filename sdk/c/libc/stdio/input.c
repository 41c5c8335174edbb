/* Reading: fgetc, getc, getchar, ungetc, fread and fgets. stdin has nothing to read: the
 * first read sets its end-of-file flag. stdout and stderr cannot be read (EBADF, the error
 * flag). A byte given back with ungetc is read first. */
#include <errno.h>
#include <stdio.h>

#include "streams.h"

int fgetc(FILE *stream) {
  if (stream->pushed_back != EOF) {
    const int c = stream->pushed_back;
    stream->pushed_back = EOF;
    return c;
  }
  if (stream->descriptor == 0) {
    stream->state |= ZAVIK_STREAM_END;
  } else {
    stream->state |= ZAVIK_STREAM_ERROR;
    errno = EBADF;
  }
  return EOF;
}

int getc(FILE *stream) { return fgetc(stream); }

int getchar(void) { return fgetc(stdin); }

/* One byte of push-back, as C guarantees; it clears the end-of-file flag. */
int ungetc(int c, FILE *stream) {
  if (c == EOF || stream->pushed_back != EOF) return EOF;
  stream->pushed_back = (unsigned char)c;
  stream->state &= ~(unsigned)ZAVIK_STREAM_END;
  return (unsigned char)c;
}

size_t fread(void *restrict data, size_t size, size_t count, FILE *restrict stream) {
  if (size == 0 || count == 0) return 0;
  unsigned char *p = data;
  size_t bytes = 0;
  for (; bytes < size * count; ++bytes) {
    const int c = fgetc(stream);
    if (c == EOF) break;
    p[bytes] = (unsigned char)c;
  }
  return bytes / size;
}

/* Up to size - 1 bytes, to the end of a line (the '\n' kept); NULL when nothing was read
 * before the end of the file or an error. */
char *fgets(char *restrict s, int size, FILE *restrict stream) {
  if (size <= 0) return NULL;
  int n = 0;
  while (n < size - 1) {
    const int c = fgetc(stream);
    if (c == EOF) break;
    s[n++] = (char)c;
    if (c == '\n') break;
  }
  if (n == 0 || (stream->state & ZAVIK_STREAM_ERROR)) return NULL;
  s[n] = 0;
  return s;
}
