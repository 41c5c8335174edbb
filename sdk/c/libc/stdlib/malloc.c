/* malloc, calloc, realloc and free over the heap the linker script reserves after .bss
 * when this file is linked ([zavik_heap_start, zavik_heap_end), HEAP bytes).
 *
 * The heap is a row of blocks, each an 8-byte header (its size, header included, with
 * the low bit set while in use) and its payload, 8-byte aligned. malloc takes the first
 * free block that is large enough, joining free neighbours on the way, and splits off
 * what it does not need. */
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* The linker script reserves the heap only when this symbol is defined. */
__asm__(".globl zavik_malloc\n.set zavik_malloc, 1");

extern char zavik_heap_start[];
extern char zavik_heap_end[];

enum { HEADER = 8, ALIGNMENT = 8, IN_USE = 1, SMALLEST_BLOCK = 16 };

struct block {
  size_t size; /* bytes, header included; IN_USE while allocated */
  size_t unused;
};

static struct block *first_block(void) {
  struct block *b = (struct block *)zavik_heap_start;
  if (b->size == 0 && zavik_heap_end - zavik_heap_start >= SMALLEST_BLOCK)
    b->size = (size_t)(zavik_heap_end - zavik_heap_start) & ~(size_t)(ALIGNMENT - 1);
  return b;
}

static size_t block_size(const struct block *b) { return b->size & ~(size_t)IN_USE; }
static int in_use(const struct block *b) { return (b->size & IN_USE) != 0; }
static struct block *next_block(struct block *b) { return (struct block *)((char *)b + block_size(b)); }
static int in_heap(const struct block *b) { return (const char *)b + HEADER <= zavik_heap_end; }
static struct block *block_of(void *payload) { return (struct block *)((char *)payload - HEADER); }

/* The block size for a request of n bytes, 0 when no heap could hold it. */
static size_t needed_size(size_t n) {
  if (n > (size_t)(zavik_heap_end - zavik_heap_start)) return 0;
  return (n + HEADER + ALIGNMENT - 1) & ~(size_t)(ALIGNMENT - 1);
}

/* Joins the free blocks that follow b into it. */
static void join_free_followers(struct block *b) {
  for (struct block *n = next_block(b); in_heap(n) && n->size != 0 && !in_use(n); n = next_block(b))
    b->size += block_size(n);
}

/* Marks b used with `size` bytes, giving the rest back as a free block when it is large
 * enough to be one. */
static void take(struct block *b, size_t size) {
  const size_t whole = block_size(b);
  if (whole - size >= SMALLEST_BLOCK) {
    struct block *rest = (struct block *)((char *)b + size);
    rest->size = whole - size;
    b->size = size;
  }
  b->size |= IN_USE;
}

void *malloc(size_t n) {
  const size_t size = needed_size(n);
  if (size == 0) {
    errno = ENOMEM;
    return NULL;
  }
  for (struct block *b = first_block(); in_heap(b) && b->size != 0; b = next_block(b)) {
    if (in_use(b)) continue;
    join_free_followers(b);
    if (block_size(b) >= size) {
      take(b, size);
      return (char *)b + HEADER;
    }
  }
  errno = ENOMEM;
  return NULL;
}

void free(void *payload) {
  if (payload != NULL) block_of(payload)->size &= ~(size_t)IN_USE;
}

void *calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return NULL;
  }
  void *p = malloc(count * size);
  if (p != NULL) memset(p, 0, count * size);
  return p;
}

/* realloc grows a block in place when the blocks after it are free, and moves it
 * otherwise. realloc(p, 0) frees p and returns NULL. */
void *realloc(void *payload, size_t n) {
  if (payload == NULL) return malloc(n);
  if (n == 0) {
    free(payload);
    return NULL;
  }
  const size_t size = needed_size(n);
  if (size == 0) {
    errno = ENOMEM;
    return NULL;
  }
  struct block *b = block_of(payload);
  b->size &= ~(size_t)IN_USE;
  join_free_followers(b);
  if (block_size(b) >= size) {
    take(b, size);
    return payload;
  }
  b->size |= IN_USE;
  void *moved = malloc(n);
  if (moved == NULL) return NULL;
  memcpy(moved, payload, block_size(b) - HEADER);
  free(payload);
  return moved;
}
