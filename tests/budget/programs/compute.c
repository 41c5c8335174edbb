/* A program that only computes and prints through the debug port: about two and a half
 * million instructions of a xorshift sum, no window, then its result and the end. */
#include <stdio.h>

static unsigned Mix(unsigned x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

int main(void) {
  unsigned x = 1, sum = 0;
  for (int i = 0; i < 200000; ++i) {
    x = Mix(x);
    sum += x >> 7;
  }
  printf("sum %u\n", sum);
  return 0;
}
