#include <stdlib.h>

/* The element equal to `key` in the sorted array, or NULL. */
void *bsearch(const void *key, const void *base, size_t count, size_t size,
              int (*compare)(const void *, const void *)) {
  const char *low = base;
  while (count > 0) {
    const char *middle = low + (count / 2) * size;
    const int c = compare(key, middle);
    if (c == 0) return (void *)middle;
    if (c > 0) {
      low = middle + size;
      count -= count / 2 + 1;
    } else {
      count /= 2;
    }
  }
  return NULL;
}
