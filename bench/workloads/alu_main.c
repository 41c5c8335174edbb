/* Guest program of the tight ALU/load/store loop: the result at `results`. */
#include "workloads.h"

#define ALU_ROUNDS 4000000u

volatile uint32_t results[BENCH_RESULT_WORDS];
static uint32_t buffer[256];

int main(void) {
  results[0] = bench_alu_loop(buffer, ALU_ROUNDS);
  return 0;
}
