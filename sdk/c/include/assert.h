/* assert.h: the C library of the ZAVIK SDK. A failed assertion prints
 * "Assertion failed: EXPR, file F, line N" on the debug output and aborts. */
#undef assert
#ifdef NDEBUG
#define assert(expr) ((void)0)
#else
void __zavik_assert_fail(const char *expr, const char *file, int line) __attribute__((__noreturn__));
#define assert(expr) ((expr) ? (void)0 : __zavik_assert_fail(#expr, __FILE__, __LINE__))
#endif

#ifndef __cplusplus
#define static_assert _Static_assert
#endif
