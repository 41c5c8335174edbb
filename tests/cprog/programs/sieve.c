/* The sieve of Eratosthenes up to 100,000. */
#include "workload.h"

#define LIMIT 100000u

static uint8_t composite[LIMIT + 1];

void WORKLOAD(uint32_t *out) {
  for (uint32_t i = 0; i <= LIMIT; ++i) composite[i] = 0; /* the workload can run again */
  /* Marking starts at i * i because smaller multiples have a smaller prime factor. The last i is
     316, as 317 * 317 = 100489. */
  for (uint32_t i = 2; i * i <= LIMIT; ++i)
    if (!composite[i])
      for (uint32_t j = i * i; j <= LIMIT; j += i) composite[j] = 1;
  uint32_t count = 0, sum = 0, last = 0, twins = 0;
  for (uint32_t i = 2; i <= LIMIT; ++i) {
    if (composite[i]) continue;
    ++count;
    sum += i;
    /* Without the test of last, the first prime, 2, would pair with the initial 0. */
    if (last && i - last == 2) ++twins;
    last = i;
  }
  out[0] = count;
  out[1] = sum;
  out[2] = last;
  out[3] = twins;
}
