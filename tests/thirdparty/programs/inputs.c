/*
 * Builds the test inputs from integer arithmetic and fixed text alone, so each kind has the same
 * bytes in every run, and hashes byte ranges for printing. The generator's state is local to each
 * call, so the order of calls doesn't matter.
 */
#include "inputs.h"

#include <string.h>

static const char *const names[INPUT_KINDS] = {"empty", "one byte", "sentence", "repeated text",
                                                "noise", "zeros", "counting with noise"};

static unsigned next_random(unsigned *state) {
  *state = *state * 1103515245u + 12345u;
  /* The low bits of such a generator repeat with short periods, so the upper half is used. */
  return *state >> 16;
}

const char *input_name(int kind) { return names[kind]; }

size_t input_make(int kind, unsigned char *buffer) {
  static const char sentence[] = "The quick brown fox jumps over the lazy dog, again and again.\n";
  unsigned state = 2026u + (unsigned)kind;
  size_t n = 0;
  switch (kind) {
    case 0: return 0;
    case 1: buffer[0] = 'Z'; return 1;
    case 2: memcpy(buffer, sentence, sizeof sentence - 1); return sizeof sentence - 1;
    case 3:
      /* Each copy drops the terminating zero: 62 bytes at a time, 48 copies, 2976 bytes. */
      for (; n + sizeof sentence <= 3000; n += sizeof sentence - 1) memcpy(buffer + n, sentence, sizeof sentence - 1);
      return n;
    case 4:
      for (; n < 2048; ++n) buffer[n] = (unsigned char)next_random(&state);
      return n;
    case 5: memset(buffer, 0, INPUT_MAX_BYTES); return INPUT_MAX_BYTES;
    default:
      /* The base value rises every seven bytes; about one byte in four gets noise added, and the
         sum wraps to eight bits. */
      for (; n < 4096; ++n) buffer[n] = (unsigned char)(n / 7 + (next_random(&state) % 4 == 0 ? next_random(&state) : 0));
      return n;
  }
}

unsigned input_hash(const unsigned char *bytes, size_t length) {
  unsigned h = 2166136261u;
  for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}
