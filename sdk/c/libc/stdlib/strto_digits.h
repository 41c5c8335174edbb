/* The common part of strtol, strtoul, strtoll and strtoull. */
#ifndef ZAVIK_LIBC_STRTO_DIGITS_H
#define ZAVIK_LIBC_STRTO_DIGITS_H

#include <stdint.h>

/* What a number's text says: its magnitude (saturated at 2^64 - 1 with `overflow` set),
 * its sign, and where the number ends (the start of the text when there is no number). */
struct zavik_parsed_number {
  uint64_t magnitude;
  int negative;
  int overflow;
  const char *end;
};

/* Reads white space, a sign, a base prefix (0x for base 16 or 0; 0 for octal with base
 * 0) and the digits into *n (through a pointer: a struct returned by value costs a
 * RET imm16, which the legacy rules refuse). A base outside 0 and 2..36 reads no number and sets errno EINVAL. */
void __zavik_parse_number(const char *s, int base, struct zavik_parsed_number *n);

#endif
