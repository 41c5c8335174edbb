/* stdin, stdout and stderr. */
#include "streams.h"

#include <errno.h>

/* The last field must start as EOF: with 0, the first fgetc would return a zero byte as if ungetc
   had given it back. */
static struct __zavik_file standard_input = {0, 0, EOF};
static struct __zavik_file standard_output = {1, 0, EOF};
static struct __zavik_file standard_error = {2, 0, EOF};

#undef stdin
#undef stdout
#undef stderr
FILE *const stdin = &standard_input;
FILE *const stdout = &standard_output;
FILE *const stderr = &standard_error;

int __zavik_stream_writable(FILE *stream) {
  if (stream->descriptor != 0) return 1;
  stream->state |= ZAVIK_STREAM_ERROR;
  errno = EBADF;
  return 0;
}
