/* The two streams of the C library: both write to the debug output port. */
#ifndef ZAVIK_LIBC_STREAMS_H
#define ZAVIK_LIBC_STREAMS_H

struct __zavik_file {
  int descriptor; /* 1 stdout, 2 stderr */
};

#endif
