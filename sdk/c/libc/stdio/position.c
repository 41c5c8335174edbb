/* fseek, ftell and rewind. The three streams are a port and nothing: none has a position
 * (ESPIPE, as for a pipe). */
#include <errno.h>
#include <stdio.h>

#include "streams.h"

int fseek(FILE *stream, long offset, int whence) {
  (void)stream;
  (void)offset;
  errno = whence == SEEK_SET || whence == SEEK_CUR || whence == SEEK_END ? ESPIPE : EINVAL;
  return -1;
}

long ftell(FILE *stream) {
  (void)stream;
  errno = ESPIPE;
  return -1L;
}

/* C's rewind: the seek's failure is not reported; the error flag is cleared. */
void rewind(FILE *stream) {
  (void)fseek(stream, 0L, SEEK_SET);
  stream->state &= ~(unsigned)ZAVIK_STREAM_ERROR;
}
