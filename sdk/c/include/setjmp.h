/* setjmp.h: the C library of the ZAVIK SDK. A jmp_buf keeps EBX, ESI, EDI, EBP, ESP and
 * the return address. */
#ifndef _ZAVIK_SETJMP_H
#define _ZAVIK_SETJMP_H

typedef unsigned long jmp_buf[6];

int setjmp(jmp_buf env) __attribute__((__returns_twice__));
void longjmp(jmp_buf env, int value) __attribute__((__noreturn__));

#endif
