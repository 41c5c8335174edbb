/* The start-up's memcpy, memmove, memset and memcmp, reached through calls gcc emits
 * itself (struct copies, zeroing) and through direct calls. */
#include <stddef.h>

#include "workload.h"

void *memcpy(void *d, const void *s, size_t n);
void *memmove(void *d, const void *s, size_t n);
void *memset(void *d, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);

struct Block {
  uint32_t words[40];
};

static struct Block a, b;
static uint8_t bytes[300];

static uint32_t hash_bytes(const uint8_t *p, size_t n) {
  uint32_t h = 2166136261u;
  while (n--) h = (h ^ *p++) * 16777619u;
  return h;
}

void WORKLOAD(uint32_t *out) {
  uint32_t state = 9;
  for (int i = 0; i < 40; ++i) a.words[i] = next_random(&state);
  b = a; /* a struct copy: gcc calls memcpy or copies inline */
  out[0] = (uint32_t)memcmp(&a, &b, sizeof a);
  b.words[39] ^= 0x100;
  out[1] = memcmp(&a, &b, sizeof a) < 0 ? 1u : 2u;
  for (int i = 0; i < 300; ++i) bytes[i] = (uint8_t)i;
  memmove(bytes + 10, bytes, 200);  /* overlapping upwards */
  memmove(bytes + 100, bytes + 150, 120);  /* overlapping downwards */
  out[2] = hash_bytes(bytes, sizeof bytes);
  memset(bytes + 5, 0xA5, 17);
  out[3] = hash_bytes(bytes, sizeof bytes);
  out[4] = (uint32_t)memcmp(bytes, bytes, 0);
  struct Block zero = {{0}};
  zero.words[7] = 7;
  out[5] = hash_bytes((const uint8_t *)&zero, sizeof zero);
}
