/* qsort: quicksort with the median of three as pivot, insertion sort for short ranges;
 * it recurses into the shorter part only, so the stack stays within log2(count) frames. */
#include <stdlib.h>

enum { SHORT_RANGE = 8 };

static void swap_bytes(char *a, char *b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

static void insertion_sort(char *base, size_t count, size_t size, int (*compare)(const void *, const void *)) {
  for (size_t i = 1; i < count; ++i)
    for (char *p = base + i * size; p > base && compare(p - size, p) > 0; p -= size) swap_bytes(p - size, p, size);
}

/* Puts the median of the first, middle and last element first, as the pivot. */
static void choose_pivot(char *base, size_t count, size_t size, int (*compare)(const void *, const void *)) {
  char *middle = base + (count / 2) * size;
  char *last = base + (count - 1) * size;
  if (compare(middle, base) < 0) swap_bytes(middle, base, size);
  if (compare(last, middle) < 0) {
    swap_bytes(last, middle, size);
    if (compare(middle, base) < 0) swap_bytes(middle, base, size);
  }
  swap_bytes(base, middle, size);
}

/* Hoare partition around the first element; returns the pivot's final index. */
static size_t partition(char *base, size_t count, size_t size, int (*compare)(const void *, const void *)) {
  size_t i = 0;
  size_t j = count;
  for (;;) {
    do ++i;
    while (i < count && compare(base + i * size, base) < 0);
    do --j;
    while (compare(base + j * size, base) > 0);
    if (i >= j) break;
    swap_bytes(base + i * size, base + j * size, size);
  }
  swap_bytes(base, base + j * size, size);
  return j;
}

void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *)) {
  char *b = base;
  while (count > SHORT_RANGE) {
    choose_pivot(b, count, size, compare);
    const size_t p = partition(b, count, size, compare);
    const size_t right = count - p - 1;
    if (p < right) {
      qsort(b, p, size, compare);
      b += (p + 1) * size;
      count = right;
    } else {
      qsort(b + (p + 1) * size, right, size, compare);
      count = p;
    }
  }
  insertion_sort(b, count, size, compare);
}
