/* A C test workload: the same source is built for the guest and natively, and both runs
 * must give the same result words. The native build renames `WORKLOAD` per program. */
#ifndef WORKLOAD_H
#define WORKLOAD_H

#include <stdint.h>

#ifndef WORKLOAD
#define WORKLOAD workload
#endif

#define RESULT_WORDS 16

void WORKLOAD(uint32_t *out);

/* The generator every workload draws its data from. */
static inline uint32_t next_random(uint32_t *state) {
  *state = *state * 1664525u + 1013904223u;
  return *state;
}

#endif
