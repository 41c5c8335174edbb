/* zlib's deflate and inflate in round trips: every input of the table at several levels
 * and strategies, compressed and decompressed through small buffers so that both streams
 * are resumed many times. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "inputs.h"
#include "shim.h"
#include "zlib.h"

enum { CHUNK = 700 };

/* Small windows and hash tables but one: the state's memory is cleared at every start,
 * and what it costs is not what the test is about. */
struct setting {
  int level;
  int strategy;
  int window_bits; /* negative: raw deflate; above 15: a gzip wrapper */
  int memory_level;
};

static const struct setting settings[] = {
    {0, Z_DEFAULT_STRATEGY, 11, 4},  {1, Z_DEFAULT_STRATEGY, 11, 4}, {6, Z_DEFAULT_STRATEGY, 15, 8},
    {9, Z_DEFAULT_STRATEGY, 12, 5},  {6, Z_HUFFMAN_ONLY, 11, 4},     {6, Z_RLE, 11, 4},
    {9, Z_FILTERED, 10, 3},          {6, Z_DEFAULT_STRATEGY, -11, 4}, {6, Z_DEFAULT_STRATEGY, 27, 4},
};

static voidpf allocate(voidpf opaque, uInt items, uInt size) {
  (void)opaque;
  return calloc(items, size);
}

static void release(voidpf opaque, voidpf address) {
  (void)opaque;
  free(address);
}

static void use_heap(z_stream *s) {
  memset(s, 0, sizeof *s);
  s->zalloc = allocate;
  s->zfree = release;
}

/* Compresses `in` into `out` (room for `capacity`) CHUNK bytes of output at a time. */
static long compress_bytes(const struct setting *c, const unsigned char *in, size_t n, unsigned char *out,
                           size_t capacity) {
  z_stream s;
  use_heap(&s);
  if (deflateInit2(&s, c->level, Z_DEFLATED, c->window_bits, c->memory_level, c->strategy) != Z_OK) return -1;
  s.next_in = (Bytef *)in;
  s.avail_in = (uInt)n;
  int status = Z_OK;
  while (status == Z_OK) {
    s.next_out = out + s.total_out;
    s.avail_out = (uInt)(capacity - s.total_out < CHUNK ? capacity - s.total_out : CHUNK);
    status = deflate(&s, Z_FINISH);
  }
  const long written = status == Z_STREAM_END ? (long)s.total_out : -2;
  deflateEnd(&s);
  return written;
}

/* Decompresses, feeding CHUNK bytes of input at a time. */
static long decompress_bytes(int window_bits, const unsigned char *in, size_t n, unsigned char *out,
                             size_t capacity) {
  z_stream s;
  use_heap(&s);
  if (inflateInit2(&s, window_bits) != Z_OK) return -1;
  int status = Z_OK;
  while (status == Z_OK) {
    const size_t left = n - s.total_in;
    s.next_in = (Bytef *)in + s.total_in;
    s.avail_in = (uInt)(left < CHUNK ? left : CHUNK);
    s.next_out = out + s.total_out;
    s.avail_out = (uInt)(capacity - s.total_out);
    status = inflate(&s, Z_NO_FLUSH);
    if (status == Z_BUF_ERROR && s.avail_in == 0 && left == 0) break;
  }
  const long written = status == Z_STREAM_END ? (long)s.total_out : -2;
  inflateEnd(&s);
  return written;
}

static unsigned char input[INPUT_MAX_BYTES];
static unsigned char packed[INPUT_MAX_BYTES + 1024];
static unsigned char unpacked[INPUT_MAX_BYTES];

int main(void) {
  shim_begin();
  printf("zlib %s\n", zlibVersion());
  int failures = 0;
  for (int kind = 0; kind < INPUT_KINDS; ++kind) {
    const size_t n = input_make(kind, input);
    printf("%s: %u bytes, adler32 %08lx, crc32 %08lx\n", input_name(kind), (unsigned)n,
           adler32(adler32(0, NULL, 0), input, (uInt)n), crc32(crc32(0, NULL, 0), input, (uInt)n));
    for (size_t i = 0; i < sizeof settings / sizeof settings[0]; ++i) {
      const struct setting *c = &settings[i];
      const long p = compress_bytes(c, input, n, packed, sizeof packed);
      const long u = p < 0 ? -3 : decompress_bytes(c->window_bits, packed, (size_t)p, unpacked, sizeof unpacked);
      const int same = u == (long)n && memcmp(input, unpacked, n) == 0;
      failures += !same;
      printf("  level %d strategy %d window %d: %ld bytes, hash %08x, %s\n", c->level, c->strategy, c->window_bits, p,
             p < 0 ? 0u : input_hash(packed, (size_t)p), same ? "round trip" : "DIFFERS");
    }
  }
  printf("%d failures\n", failures);
  return failures;
}
