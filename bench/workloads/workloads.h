/* The C workload of the benchmark: the four test workloads, run `rounds` times. */
#ifndef BENCH_WORKLOADS_H
#define BENCH_WORKLOADS_H

#include <stdint.h>

#define BENCH_ROUNDS 8
#define BENCH_RESULT_WORDS 16

#ifdef __cplusplus
extern "C" {
#endif
void workload_crc32(uint32_t *out);
void workload_sort(uint32_t *out);
void workload_sieve(uint32_t *out);
void workload_format(uint32_t *out);
#ifdef __cplusplus
}
#endif

/* Runs every workload `rounds` times and folds their result words into `out`. */
static inline void bench_c_workload(uint32_t *out, int rounds) {
  void (*const all[])(uint32_t *) = {workload_crc32, workload_sort, workload_sieve, workload_format};
  for (int r = 0; r < rounds; ++r)
    for (unsigned w = 0; w < sizeof all / sizeof all[0]; ++w) {
      uint32_t words[BENCH_RESULT_WORDS] = {0};
      all[w](words);
      for (int i = 0; i < BENCH_RESULT_WORDS; ++i) out[i] = out[i] * 31u + words[i];
    }
}

/* The tight loop: a load, ALU operations and a store per round. */
static inline uint32_t bench_alu_loop(uint32_t *buffer, uint32_t rounds) {
  uint32_t x = 0x12345678u;
  for (uint32_t i = 0; i < rounds; ++i) {
    const uint32_t v = buffer[i & 255];
    x = ((x ^ v) + i) ^ (x >> 3);
    buffer[i & 255] = x;
  }
  return x;
}

#endif
