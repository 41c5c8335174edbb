/* The guest side of harness.h: a small window. */
#include "harness.h"
#include "zavik.h"

static int32_t window;
static int32_t open_list[] = {ZAVIK_WINDOW_OPEN, 0, 0, 64, 16, ZAVIK_LIST_END};

void harness_begin(void) {
  open_list[1] = (int32_t)(uintptr_t)&window;
  zavik_call(open_list);
}
