#include <time.h>

/* No clock: the processor time used is not available. */
clock_t clock(void) { return (clock_t)-1; }
