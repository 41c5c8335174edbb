/* stddef.h: the C library of the ZAVIK SDK. */
#ifndef _ZAVIK_STDDEF_H
#define _ZAVIK_STDDEF_H

/* Takes size_t, ptrdiff_t and wchar_t from the compiler's own predefined types, so that they agree
   with what sizeof and pointer subtraction yield. */
typedef __SIZE_TYPE__ size_t;
typedef __PTRDIFF_TYPE__ ptrdiff_t;
#ifndef __cplusplus
typedef __WCHAR_TYPE__ wchar_t;
#endif
typedef struct {
  long long __ll __attribute__((__aligned__(__alignof__(long long))));
  long double __ld __attribute__((__aligned__(__alignof__(long double))));
} max_align_t;

#define NULL ((void *)0)
#define offsetof(type, member) __builtin_offsetof(type, member)

#endif
