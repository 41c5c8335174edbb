/* A failed assert prints its message and aborts; abort runs no atexit function. */
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>

static void first(void) { printf("atexit first\n"); }
static void second(void) { printf("atexit second\n"); }

volatile int answer = 41;

int main(void) {
  atexit(first);
  atexit(second);
  assert(answer == 41);
  printf("before the failing assert\n");
  assert(answer + 1 == 41);
  printf("not reached\n");
  return 0;
}
