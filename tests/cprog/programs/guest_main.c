/* The guest side of a workload: runs it and leaves the result words in data memory at
 * `results`, followed by a done marker. */
#include "workload.h"
#include "zavik.h"

#define DONE 0x600DF00Du

volatile uint32_t results[RESULT_WORDS + 1];

int main(void) {
  uint32_t out[RESULT_WORDS] = {0};
  WORKLOAD(out);
  for (int i = 0; i < RESULT_WORDS; ++i) results[i] = out[i];
  results[RESULT_WORDS] = DONE;
  return 0;
}
