/* rand and srand: the additive feedback generator r[i] = r[i-3] + r[i-31] of the BSD and
 * GNU C libraries, seeded the same way, so a seed gives the same sequence as on a Linux
 * host. Unseeded, it runs as after srand(1). */
#include <stdint.h>
#include <stdlib.h>

enum { DEGREE = 31, SEPARATION = 3, DISCARDED = 310 };

static uint32_t state[DEGREE];
static int front = SEPARATION;
static int rear;
static int seeded;

static uint32_t next_value(void) {
  state[front] += state[rear];
  const uint32_t result = state[front] >> 1;
  front = front + 1 == DEGREE ? 0 : front + 1;
  rear = rear + 1 == DEGREE ? 0 : rear + 1;
  return result;
}

/* 16807 * x mod (2^31 - 1) without overflow (Schrage's method). */
static int32_t lehmer_step(int32_t x) {
  const int32_t high = x / 127773;
  const int32_t low = x % 127773;
  int32_t word = 16807 * low - 2836 * high;
  if (word < 0) word += 2147483647;
  return word;
}

void srand(unsigned seed) {
  state[0] = seed == 0 ? 1u : seed;
  for (int i = 1; i < DEGREE; ++i) state[i] = (uint32_t)lehmer_step((int32_t)state[i - 1]);
  front = SEPARATION;
  rear = 0;
  seeded = 1;
  for (int i = 0; i < DISCARDED; ++i) next_value();
}

int rand(void) {
  if (!seeded) srand(1);
  return (int)next_value();
}
