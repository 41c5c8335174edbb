/* stb_image and stb_image_write: a PNG made at build time by another encoder is decoded,
 * shown, encoded again and decoded again. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_SIMD
#define STBI_NO_THREAD_LOCALS /* no thread-local storage in a ZAVIK program */
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "inputs.h"
#include "shim.h"
#include "test_png.h"

/* The encoder's output, collected in memory. */
struct encoded {
  unsigned char bytes[65536];
  size_t length;
  int overflow;
};

/* The encoder's write callback: appends each chunk to the struct passed as context. A chunk that
   would not fit is dropped whole and sets overflow, so bytes is never overrun. */
static void collect(void *context, void *data, int size) {
  struct encoded *e = context;
  if (e->length + (size_t)size > sizeof e->bytes) {
    e->overflow = 1;
    return;
  }
  memcpy(e->bytes + e->length, data, (size_t)size);
  e->length += (size_t)size;
}

/* Static storage keeps the 64 KB buffer off the stack and starts overflow at 0. */
static struct encoded encoded;

int main(void) {
  shim_begin();
  int width = 0, height = 0, channels = 0;
  /* The final 4 makes the decoder deliver RGBA whatever the file holds, while channels still
     reports the file's own count. Later sizes therefore use four bytes a pixel, not channels. */
  unsigned char *pixels = stbi_load_from_memory(test_png, (int)sizeof test_png, &width, &height, &channels, 4);
  if (pixels == NULL) {
    printf("decode failed: %s\n", stbi_failure_reason());
    return 1;
  }
  const size_t bytes = (size_t)width * (size_t)height * 4;
  printf("decoded %dx%d, %d channels in the file, hash %08x\n", width, height, channels, input_hash(pixels, bytes));
  shim_show_rgba(pixels, width, height);

  /* Runs levels 1, 5 and 9. */
  for (int level = 1; level <= 9; level += 4) {
    stbi_write_png_compression_level = level;
    /* collect appends, so the length must return to 0 or this PNG would follow the previous one. */
    encoded.length = 0;
    /* Rows are packed without padding, so the stride is width * 4. */
    const int ok = stbi_write_png_to_func(collect, &encoded, width, height, 4, pixels, width * 4);
    printf("encoded at level %d: %s, %u bytes, hash %08x\n", level, ok && !encoded.overflow ? "ok" : "failed",
           (unsigned)encoded.length, input_hash(encoded.bytes, encoded.length));
    int w2 = 0, h2 = 0, c2 = 0;
    unsigned char *again = stbi_load_from_memory(encoded.bytes, (int)encoded.length, &w2, &h2, &c2, 4);
    /* The order matters: the sizes are checked before memcmp, because bytes comes from the first
       decode and would not fit a smaller second picture. */
    printf("decoded again: %s\n",
           again != NULL && w2 == width && h2 == height && memcmp(again, pixels, bytes) == 0 ? "the same pixels"
                                                                                             : "DIFFERS");
    stbi_image_free(again);
  }
  stbi_image_free(pixels);
  return 0;
}
