/* A stream's flags: feof, ferror and clearerr. */
#include <stdio.h>

#include "streams.h"

int feof(FILE *stream) { return (stream->state & ZAVIK_STREAM_END) != 0; }

int ferror(FILE *stream) { return (stream->state & ZAVIK_STREAM_ERROR) != 0; }

void clearerr(FILE *stream) { stream->state = 0; }
