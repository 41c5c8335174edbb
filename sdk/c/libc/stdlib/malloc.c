/* malloc, calloc, realloc and free over the heap the linker script reserves after .bss
 * when this file is linked ([zavik_heap_start, zavik_heap_end), HEAP bytes).
 *
 * The heap is a row of blocks, each an 8-byte header (its size, header included, with
 * the low bit set while in use, and for a free block the next free block) and its
 * payload, 8-byte aligned. The free blocks form a list in address order, and free joins a
 * block with free neighbours at once. malloc takes the first free block that is large
 * enough and splits off what it does not need: the lowest-addressed fit, found without
 * walking over the blocks in use. */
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
  size_t size;        /* bytes, header included; IN_USE while allocated */
  struct block *next; /* free blocks: the next free block up, NULL for the last */
};

/* The lowest free block; set up at the first call, when the whole heap is one. */
static struct block *free_list;
static int heap_ready;

static size_t block_size(const struct block *b) { return b->size & ~(size_t)IN_USE; }
static struct block *next_block(struct block *b) { return (struct block *)((char *)b + block_size(b)); }
static struct block *block_of(void *payload) { return (struct block *)((char *)payload - HEADER); }

static void prepare_heap(void) {
  if (heap_ready) return;
  heap_ready = 1;
  const size_t bytes = (size_t)(zavik_heap_end - zavik_heap_start) & ~(size_t)(ALIGNMENT - 1);
  if (bytes < SMALLEST_BLOCK) return;
  free_list = (struct block *)zavik_heap_start;
  free_list->size = bytes;
  free_list->next = NULL;
}

/* The block size for a request of n bytes, 0 when no heap could hold it. */
static size_t needed_size(size_t n) {
  if (n > (size_t)(zavik_heap_end - zavik_heap_start)) return 0;
  return (n + HEADER + ALIGNMENT - 1) & ~(size_t)(ALIGNMENT - 1);
}

/* The link that points at the first free block at or above b. */
static struct block **link_at(struct block *b) {
  struct block **link = &free_list;
  while (*link != NULL && *link < b) link = &(*link)->next;
  return link;
}

/* Gives a free block, unlinked, to the list at its place, joined with the free blocks
 * right below and above it. */
static void insert_free(struct block *b) {
  struct block *below = NULL;
  struct block **link = &free_list;
  while (*link != NULL && *link < b) {
    below = *link;
    link = &(*link)->next;
  }
  b->next = *link;
  *link = b;
  if (b->next != NULL && next_block(b) == b->next) {
    b->size += b->next->size;
    b->next = b->next->next;
  }
  if (below != NULL && next_block(below) == b) {
    below->size += b->size;
    below->next = b->next;
  }
}

/* Marks the free block b, reached through `link`, used with `size` bytes; the rest goes
 * back in its place when it is large enough to be a block. */
static void take(struct block **link, struct block *b, size_t size) {
  const size_t whole = b->size;
  if (whole - size >= SMALLEST_BLOCK) {
    struct block *rest = (struct block *)((char *)b + size);
    rest->size = whole - size;
    rest->next = b->next;
    *link = rest;
    b->size = size;
  } else {
    *link = b->next;
  }
  b->size |= IN_USE;
}

void *malloc(size_t n) {
  prepare_heap();
  const size_t size = needed_size(n);
  if (size == 0) {
    errno = ENOMEM;
    return NULL;
  }
  for (struct block **link = &free_list; *link != NULL; link = &(*link)->next) {
    struct block *b = *link;
    if (b->size >= size) {
      take(link, b, size);
      return (char *)b + HEADER;
    }
  }
  errno = ENOMEM;
  return NULL;
}

void free(void *payload) {
  if (payload == NULL) return;
  struct block *b = block_of(payload);
  b->size &= ~(size_t)IN_USE;
  insert_free(b);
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

/* Resizes the used block b in place to `size` bytes, with the free block right above it
 * when that is needed and enough; 0 when it cannot. */
static int resize_in_place(struct block *b, size_t size) {
  const size_t current = block_size(b);
  struct block **link = link_at(b);
  struct block *above = *link;
  const int joinable = above != NULL && next_block(b) == above;
  if (current < size && (!joinable || current + above->size < size)) return 0;
  if (current >= size && current - size < SMALLEST_BLOCK) return 1;
  size_t whole = current;
  if (joinable) {
    whole += above->size;
    *link = above->next;
  }
  b->size = whole; /* free for a moment: take puts it back with the rest split off */
  b->next = *link;
  *link = b;
  take(link, b, size);
  return 1;
}

/* realloc grows a block in place when the block after it is free and large enough, and
 * moves it otherwise. realloc(p, 0) frees p and returns NULL. */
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
  if (resize_in_place(b, size)) return payload;
  void *moved = malloc(n);
  if (moved == NULL) return NULL;
  memcpy(moved, payload, block_size(b) - HEADER);
  free(payload);
  return moved;
}
