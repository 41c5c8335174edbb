/* The guest side of shim.h: one window; the pixels in a graphics box of depth 4, whose
 * bytes the box shows as red, green, blue (the fourth unused). */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "shim.h"
#include "zavik.h"

enum { WINDOW_WIDTH = 160, WINDOW_HEIGHT = 120 };

static int32_t window;
static int32_t open_list[] = {ZAVIK_WINDOW_OPEN, 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, ZAVIK_LIST_END};

void shim_begin(void) {
  open_list[1] = (int32_t)(uintptr_t)&window;
  zavik_call(open_list);
}

void shim_show_rgba(const unsigned char *pixels, int width, int height) {
  const size_t bytes = (size_t)width * (size_t)height * 4;
  unsigned char *box = calloc(1, ZAVIK_GRAPHICSBOX_BYTES(width, height, 4));
  if (box == NULL) return;
  memcpy(box + 64, pixels, bytes);
  int32_t list[] = {ZAVIK_GRAPHICS_BOX_OPEN, ZAVIK_GRAPHICS_KEEP_PIXELS, (int32_t)(uintptr_t)box, 4, 0, width,
                    height, 0, 0, (int32_t)(uintptr_t)&window, ZAVIK_LIST_END};
  zavik_call(list);
}
