/* The native side of shim.h. */
#include <stdio.h>

#include "shim.h"

/* A native run has no window to open, so there is nothing to do. */
void shim_begin(void) {}

void shim_show_rgba(const unsigned char *pixels, int width, int height) {
  FILE *f = fopen("pixels.rgba", "wb");
  if (f == NULL) return;
  fwrite(pixels, 4, (size_t)width * (size_t)height, f);
  fclose(f);
}
