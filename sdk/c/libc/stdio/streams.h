/* The three streams of the C library: stdout and stderr write to the debug output port;
 * stdin has nothing to read (its first read is the end of the file). There are no other
 * streams: fopen fails. */
#ifndef ZAVIK_LIBC_STREAMS_H
#define ZAVIK_LIBC_STREAMS_H

#include <stdio.h>

enum {
  ZAVIK_STREAM_END = 1,   /* a read met the end of the file (feof) */
  ZAVIK_STREAM_ERROR = 2, /* a read or write failed (ferror) */
};

struct __zavik_file {
  int descriptor;  /* 0 stdin, 1 stdout, 2 stderr */
  unsigned state;  /* ZAVIK_STREAM_* */
  int pushed_back; /* the byte ungetc gave back, or EOF for none */
};

/* Whether `stream` can be written (stdout, stderr); if not, marks the error (EBADF). */
int __zavik_stream_writable(FILE *stream);

#endif
