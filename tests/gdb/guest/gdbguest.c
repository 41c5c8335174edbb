/* A C guest for the gdb tests: main calls bump, bump calls twice (two frames below main),
 * bump writes the global `counter` four times; then a loop that runs for a dozen ticks
 * (so that going back from after it crosses ticks and states), and a system call
 * (RandomGet) before the end. */
#include "zavik.h"

int32_t counter;
int32_t seed = 7;
volatile int32_t spin;
static int32_t random_list[] = {ZAVIK_RANDOM_GET, 0, 0, ZAVIK_LIST_END};

__attribute__((noinline)) int32_t twice(int32_t v) {
  int32_t doubled = v * 2;
  return doubled;
}

__attribute__((noinline)) void bump(int32_t step) {
  int32_t next = counter + twice(step);
  counter = next;
}

int main(void) {
  for (int32_t i = 1; i <= 4; ++i) bump(i);
  for (int32_t i = 0; i < 6000; ++i) spin += i;
  zavik_call(random_list);
  seed = counter;
  return 0;
}

/* A function whose name is a hexadecimal number too: --break add means it. */
int32_t add(int32_t a, int32_t b) { return a + b; }
