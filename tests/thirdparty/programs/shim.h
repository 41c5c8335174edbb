/* The few calls a third-party test program makes to its platform: the same source runs as
 * a ZAVIK guest (shim_zavik.c: the system calls) and natively (shim_native.c). */
#ifndef TESTS_THIRDPARTY_SHIM_H
#define TESTS_THIRDPARTY_SHIM_H

/* Guest: opens a window, so that the player lets a long computation run. */
void shim_begin(void);

/* Shows width x height pixels of four bytes (red, green, blue, alpha) at the top left of
 * the window: guest: a graphics box; native: the bytes written to "pixels.rgba" in the
 * current folder. */
void shim_show_rgba(const unsigned char *pixels, int width, int height);

#endif
