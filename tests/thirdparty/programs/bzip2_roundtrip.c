/* libbzip2's block-sorting compressor in round trips: every input of the table at two
 * block sizes and work factors, decompressed in the fast and in the small-memory mode. */
#include <stdio.h>
#include <string.h>

#include "bzlib.h"
#include "inputs.h"
#include "shim.h"

struct setting {
  int block_size_100k;
  int work_factor;
  int small;
};

static const struct setting settings[] = {{1, 30, 0}, {1, 1, 1}, {2, 250, 0}};

/* With BZ_NO_STDIO the library reports its internal errors here. */
void bz_internal_error(int code) {
  printf("bz_internal_error %d\n", code);
}

static unsigned char input[INPUT_MAX_BYTES];
static char packed[INPUT_MAX_BYTES + INPUT_MAX_BYTES / 100 + 700];
static char unpacked[INPUT_MAX_BYTES];

int main(void) {
  shim_begin();
  printf("bzip2 %s\n", BZ2_bzlibVersion());
  int failures = 0;
  for (int kind = 0; kind < INPUT_KINDS; ++kind) {
    const size_t n = input_make(kind, input);
    printf("%s: %u bytes\n", input_name(kind), (unsigned)n);
    for (size_t i = 0; i < sizeof settings / sizeof settings[0]; ++i) {
      const struct setting *c = &settings[i];
      unsigned int p = sizeof packed;
      const int packed_status =
          BZ2_bzBuffToBuffCompress(packed, &p, (char *)input, (unsigned)n, c->block_size_100k, 0, c->work_factor);
      unsigned int u = sizeof unpacked;
      const int unpacked_status =
          packed_status != BZ_OK ? packed_status : BZ2_bzBuffToBuffDecompress(unpacked, &u, packed, p, c->small, 0);
      const int same = unpacked_status == BZ_OK && u == n && memcmp(input, unpacked, n) == 0;
      failures += !same;
      printf("  block %d00k work %d small %d: status %d, %u bytes, hash %08x, %s\n", c->block_size_100k,
             c->work_factor, c->small, packed_status, p, input_hash((unsigned char *)packed, p),
             same ? "round trip" : "DIFFERS");
    }
  }
  printf("%d failures\n", failures);
  return failures;
}
