#include <time.h>

/* end - start in seconds; each converted first, so that the difference cannot overflow. */
double difftime(time_t end, time_t start) { return (double)end - (double)start; }
