/* A C guest for the debugger's tests: a function called three times that adds to a
 * counter in data memory, then a system call (RandomGet), then the end. */
#include "zavik.h"

volatile int32_t score;
static int32_t random_list[] = {ZAVIK_RANDOM_GET, 0, 0, ZAVIK_LIST_END};

__attribute__((noinline)) void add_points(int32_t n) { score += n; }

int main(void) {
  for (int i = 0; i < 3; ++i) add_points(5);
  zavik_call(random_list);
  return 0;
}
