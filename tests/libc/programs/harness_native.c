/* The native side of harness.h. */
#include "harness.h"

void harness_begin(void) {}
