#include <time.h>

/* No clock: the calendar time is not available. */
time_t time(time_t *timer) {
  const time_t unavailable = (time_t)-1;
  if (timer != NULL) *timer = unavailable;
  return unavailable;
}
