/* Guest program of the C workload: results at `results`. */
#include "workloads.h"

volatile uint32_t results[BENCH_RESULT_WORDS];

int main(void) {
  uint32_t out[BENCH_RESULT_WORDS] = {0};
  bench_c_workload(out, BENCH_ROUNDS);
  for (int i = 0; i < BENCH_RESULT_WORDS; ++i) results[i] = out[i];
  return 0;
}
