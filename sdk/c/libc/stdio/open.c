/* fopen, freopen, fclose and tmpfile. A program has no files of its own (the player's module
 * handles reach host files): opening fails with errno ENOENT for reading and EROFS for
 * writing or appending, EINVAL for a mode that starts with none of 'r', 'w' and 'a' (what
 * follows the first letter is not looked at, as with the GNU C library). Closing one of the
 * three streams succeeds; they stay usable, as there is nothing to release. */
#include <errno.h>
#include <stdio.h>

#include "streams.h"

/* The errno of opening a file in `mode`. */
static int open_error(const char *mode) {
  if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return EINVAL;
  return mode[0] == 'r' ? ENOENT : EROFS;
}

FILE *fopen(const char *restrict name, const char *restrict mode) {
  (void)name;
  errno = open_error(mode);
  return NULL;
}

/* With a name: the stream is closed and the file does not open. Without one, a change of
 * mode that keeps the stream's direction (reading stdin, writing stdout and stderr) is
 * granted; another fails (EBADF). */
FILE *freopen(const char *restrict name, const char *restrict mode, FILE *restrict stream) {
  if (name != NULL) {
    fclose(stream);
    return fopen(name, mode);
  }
  const int error = open_error(mode);
  if (error == EINVAL) {
    errno = EINVAL;
    return NULL;
  }
  if ((error == ENOENT) != (stream->descriptor == 0)) {
    errno = EBADF;
    return NULL;
  }
  return stream;
}

int fclose(FILE *stream) {
  stream->state = 0;
  stream->pushed_back = EOF;
  return 0;
}

/* A temporary file is a file too: none can be made (EROFS). */
FILE *tmpfile(void) {
  errno = EROFS;
  return NULL;
}
