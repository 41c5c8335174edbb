/* The inputs of the compression round trips: a table of kinds, each made the same way on
 * every platform. */
#ifndef TESTS_THIRDPARTY_INPUTS_H
#define TESTS_THIRDPARTY_INPUTS_H

#include <stddef.h>

enum { INPUT_KINDS = 7, INPUT_MAX_BYTES = 8192 };

/* The name of input `kind`, and its bytes written into `buffer` (INPUT_MAX_BYTES). */
const char *input_name(int kind);
size_t input_make(int kind, unsigned char *buffer);

/* A 32-bit FNV-1a hash, to print what a compressor wrote. */
unsigned input_hash(const unsigned char *bytes, size_t length);

#endif
