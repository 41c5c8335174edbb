/* What a test program does differently as a ZAVIK guest and as a native Linux program. */
#ifndef TESTS_LIBC_HARNESS_H
#define TESTS_LIBC_HARNESS_H

/* Guest: opens a window, so that the player lets a long computation run. Native: nothing. */
void harness_begin(void);

#endif
