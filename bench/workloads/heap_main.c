/* Guest program of the heap soak: a window, an interval timer, and on each timer signal a
 * batch of allocations and frees at random from a heap of its own (first fit over a list
 * of blocks in address order, split on allocation, merged with free neighbours).
 *
 * Every block is filled with a pattern of its slot and size when it is allocated and
 * checked when it is freed; `results` holds the operations, allocations, frees, refusals
 * (the heap had no room) and the blocks found damaged, for the bench to read.
 */
#include "zavik.h"

enum {
  SIG_TICK = 1,
  TIMER_CODE = 3,
  END_MARK = 0,
  REWIND = -1,
  STEP_MS = 20,
  COLUMNS = 32,
  ROWS = 2,
  SIGNAL_WORDS = 64,
  SLOTS = 96,
  OPS_PER_SIGNAL = 12,
  LARGEST_REQUEST = 1536,
  HEAP_BYTES = 64 * 1024,
  HEADER = 8,
  ALIGN = 8,
};

enum { R_OPS, R_ALLOCS, R_FREES, R_REFUSED, R_DAMAGED, R_SIGNALS, R_WORDS = 16 };
volatile uint32_t results[R_WORDS];

/* ---- the heap ------------------------------------------------------------------------ */

/* A block: its size with the header (a multiple of ALIGN) and whether it is in use. The
 * blocks lie one after the other from the heap's start to its end. */
typedef struct {
  uint32_t size;
  uint32_t used;
} block_t;

static uint8_t heap[HEAP_BYTES] __attribute__((aligned(8)));

static block_t *block_at(uint32_t offset) { return (block_t *)(void *)(heap + offset); }

static void heap_init(void) {
  block_t *const first = block_at(0);
  first->size = HEAP_BYTES;
  first->used = 0;
}

/* First fit: free neighbours met on the way are merged, the block found is split when
 * the rest can hold a header and something. */
static void *heap_alloc(uint32_t bytes) {
  const uint32_t need = (bytes + HEADER + ALIGN - 1) & ~(uint32_t)(ALIGN - 1);
  for (uint32_t at = 0; at < HEAP_BYTES;) {
    block_t *const b = block_at(at);
    if (!b->used) {
      while (at + b->size < HEAP_BYTES && !block_at(at + b->size)->used) b->size += block_at(at + b->size)->size;
      if (b->size >= need) {
        if (b->size - need >= HEADER + ALIGN) {
          block_t *const rest = block_at(at + need);
          rest->size = b->size - need;
          rest->used = 0;
          b->size = need;
        }
        b->used = 1;
        return heap + at + HEADER;
      }
    }
    at += b->size;
  }
  return 0;
}

static void heap_free(void *p) {
  block_t *const b = (block_t *)(void *)((uint8_t *)p - HEADER);
  b->used = 0;
  const uint32_t at = (uint32_t)((uint8_t *)b - heap);
  while (at + b->size < HEAP_BYTES && !block_at(at + b->size)->used) b->size += block_at(at + b->size)->size;
}

/* ---- the random batches -------------------------------------------------------------- */

static uint32_t seed = 0x2545F491u;

static uint32_t next_random(void) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed;
}

typedef struct {
  uint8_t *data;
  uint32_t bytes;
} slot_t;

static slot_t slots[SLOTS];

static uint8_t pattern(uint32_t slot, uint32_t bytes, uint32_t i) { return (uint8_t)(slot * 37u + bytes + i); }

/* Mostly small requests, now and then a large one. */
static uint32_t request_size(void) {
  const uint32_t r = next_random();
  return (r & 7u) == 0 ? 1u + (r >> 8) % LARGEST_REQUEST : 1u + (r >> 8) % 96u;
}

static void release(uint32_t s) {
  slot_t *const slot = &slots[s];
  for (uint32_t i = 0; i < slot->bytes; ++i)
    if (slot->data[i] != pattern(s, slot->bytes, i)) {
      ++results[R_DAMAGED];
      break;
    }
  heap_free(slot->data);
  slot->data = 0;
  ++results[R_FREES];
}

static void acquire(uint32_t s) {
  const uint32_t bytes = request_size();
  uint8_t *const data = heap_alloc(bytes);
  if (!data) {
    ++results[R_REFUSED];
    return;
  }
  for (uint32_t i = 0; i < bytes; ++i) data[i] = pattern(s, bytes, i);
  slots[s].data = data;
  slots[s].bytes = bytes;
  ++results[R_ALLOCS];
}

static void one_batch(void) {
  for (int n = 0; n < OPS_PER_SIGNAL; ++n) {
    const uint32_t s = next_random() % SLOTS;
    if (slots[s].data) release(s);
    else acquire(s);
    ++results[R_OPS];
  }
}

/* ---- the window ---------------------------------------------------------------------- */

static int32_t window;
static int32_t signal_buffer[SIGNAL_WORDS + 4]; /* 16 bytes spare for a rewind record */
static uint8_t box[ZAVIK_TEXTBOX_BYTES(COLUMNS, ROWS)] __attribute__((aligned(4)));

static int32_t setup[] = {
    ZAVIK_SIGNAL_BUFFER_INIT, sizeof signal_buffer - 16, 0 /* buffer */, END_MARK, REWIND,
    ZAVIK_SIGNAL_DEFINE, 0, ZAVIK_KIND_TIMER, TIMER_CODE, 0, 0, SIG_TICK,
    ZAVIK_WINDOW_OPEN, 0 /* window */, 0, COLUMNS * 8 + 16, ROWS * 16 + 16,
    ZAVIK_TEXTBOX_OPEN, ZAVIK_TEXTBOX_FRAMED, 0 /* box */, ZAVIK_COLOUR_DARK_BLUE, COLUMNS, ROWS, 8, 8,
    0 /* window */, ZAVIK_MODE_FONTCODE, 0x20,
    ZAVIK_LIST_END};
enum {
  SETUP_BUFFER = 2,
  SETUP_WINDOW = 5 + 7 + 1,
  SETUP_BOX = SETUP_WINDOW + 4 + 2,
  SETUP_BOX_WINDOW = SETUP_BOX + 6,
};

static int32_t put[] = {ZAVIK_PUT_STRING, ZAVIK_PUT_BACKGROUND | ZAVIK_PUT_ELSEWHERE, 0, 0, 0, ZAVIK_COLOUR_WHITE,
                        ZAVIK_COLOUR_DARK_BLUE, 0, 0, ZAVIK_DATA_SELECTOR, ZAVIK_LIST_END};
/* The timer signals once: each signal arms it again, and acknowledges what was read up to
 * it. A batch lasts longer than the interval, so the next signal is already in the buffer
 * when a batch ends and the reading loop seldom meets the end mark; acknowledged only there,
 * the count of unacknowledged doublewords would reach the buffer's full mark, the player
 * would drop the next expiry as it drops any event then, and the timer, armed only by a
 * signal, would never signal again. */
static int32_t timer[] = {ZAVIK_SIGNAL_ACK, 0, 0 /* consumed */, 0,
                          ZAVIK_TIMER_SET, ZAVIK_TIMER_BASE | ZAVIK_TIMER_ARM | ZAVIK_TIMER_INTERVAL, TIMER_CODE,
                          ZAVIK_TIME_LOW(STEP_MS), ZAVIK_TIME_SECONDS(STEP_MS), 0, ZAVIK_LIST_END};
enum { TIMER_CONSUMED = 2 };
static int32_t ack[] = {ZAVIK_SIGNAL_ACK, ZAVIK_ACK_WAIT_SIGNAL, 0, 0, ZAVIK_LIST_END};

static int32_t address(const volatile void *p) { return (int32_t)(uintptr_t)p; }

/* A number in hexadecimal at the start of a row of the box. */
static void show(int32_t row, uint32_t value) {
  static int32_t codes[8];
  for (int i = 7; i >= 0; --i, value >>= 4) codes[i] = "0123456789ABCDEF"[value & 15u];
  put[3] = row;
  put[4] = address(box);
  put[7] = 8;
  put[8] = address(codes);
  zavik_call(put);
}

int main(void) {
  setup[SETUP_BUFFER] = address(signal_buffer);
  setup[SETUP_WINDOW] = setup[SETUP_BOX_WINDOW] = address(&window);
  setup[SETUP_BOX] = address(box);
  heap_init();
  zavik_call(setup);
  zavik_call(timer);

  volatile int32_t *read = signal_buffer;
  int32_t consumed = 0;
  for (;;) {
    ack[2] = consumed; /* what was read is acknowledged with the next wait */
    consumed = 0;
    zavik_call(ack);
    for (int32_t signal = *read; signal != END_MARK; signal = *read) {
      if (signal == REWIND) {
        consumed += read[1]; /* a rewind record counts as read; reading goes on at the start */
        read = signal_buffer;
        continue;
      }
      ++read;
      ++consumed;
      if (signal != SIG_TICK) continue;
      timer[TIMER_CONSUMED] = consumed;
      consumed = 0;
      zavik_call(timer);
      one_batch();
      if (++results[R_SIGNALS] % 25u == 0) {
        show(0, results[R_OPS]);
        show(1, results[R_DAMAGED]);
      }
    }
  }
}
