/* Sorts 2,000 generated ints (negative ones included) with quicksort and insertion sort. */
#include "workload.h"

#define COUNT 2000

static int32_t values[COUNT];

static void insertion_sort(int32_t *a, int n) {
  for (int i = 1; i < n; ++i) {
    const int32_t v = a[i];
    int j = i - 1;
    /* The bound is tested first, so a[-1] is never read. */
    while (j >= 0 && a[j] > v) {
      a[j + 1] = a[j];
      --j;
    }
    a[j + 1] = v;
  }
}

static void quick_sort(int32_t *a, int n) {
  while (n > 16) {
    const int32_t pivot = a[(unsigned)n / 2u];
    int i = 0, j = n - 1;
    while (i <= j) {
      while (a[i] < pivot) ++i;
      while (a[j] > pivot) --j;
      /* Elements equal to the pivot are swapped too, so both indexes move on and the loop ends. */
      if (i <= j) {
        const int32_t t = a[i];
        a[i++] = a[j];
        a[j--] = t;
      }
    }
    /* Recurse into the smaller part, loop on the larger one. */
    if (j + 1 < n - i) {
      quick_sort(a, j + 1);
      a += i;
      n -= i;
    } else {
      quick_sort(a + i, n - i);
      n = j + 1;
    }
  }
  insertion_sort(a, n);
}

void WORKLOAD(uint32_t *out) {
  uint32_t state = 2024;
  /* The shift varies the magnitudes: every seventh value keeps all its bits, others lose up to
     six. */
  for (int i = 0; i < COUNT; ++i) values[i] = (int32_t)next_random(&state) >> (i % 7);
  quick_sort(values, COUNT);
  uint32_t sorted = 1, hash = 2166136261u;
  for (int i = 0; i < COUNT; ++i) {
    if (i > 0 && values[i - 1] > values[i]) sorted = 0;
    hash = (hash ^ (uint32_t)values[i]) * 16777619u;
  }
  out[0] = sorted;
  out[1] = hash;
  out[2] = (uint32_t)values[0];
  out[3] = (uint32_t)values[COUNT / 2];
  out[4] = (uint32_t)values[COUNT - 1];
}
