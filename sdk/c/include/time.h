/* time.h: the C library of the ZAVIK SDK. A program has no clock to read: time gives
 * (time_t)-1 and clock (clock_t)-1, C's answers when the time is not available. */
#ifndef _ZAVIK_TIME_H
#define _ZAVIK_TIME_H

#include <stddef.h>

#define CLOCKS_PER_SEC 1000000L

typedef long long time_t;
typedef long clock_t;

struct tm {
  int tm_sec;
  int tm_min;
  int tm_hour;
  int tm_mday;
  int tm_mon;
  int tm_year;
  int tm_wday;
  int tm_yday;
  int tm_isdst;
};

time_t time(time_t *timer);
clock_t clock(void);
/* Profile images only (the x87). */
double difftime(time_t end, time_t start);

#endif
