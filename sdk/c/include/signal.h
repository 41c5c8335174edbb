/* signal.h: the C library of the ZAVIK SDK. Nothing from outside raises a signal; raise
 * calls the handler set with signal, or, by default, ends the program with status
 * 128 + the signal's number (as abort does with 134). */
#ifndef _ZAVIK_SIGNAL_H
#define _ZAVIK_SIGNAL_H

typedef int sig_atomic_t;
typedef void (*__zavik_signal_handler)(int);

#define SIG_DFL ((__zavik_signal_handler)0)
#define SIG_IGN ((__zavik_signal_handler)1)
#define SIG_ERR ((__zavik_signal_handler)-1)

/* The usual Linux numbers. */
#define SIGINT 2
#define SIGILL 4
#define SIGABRT 6
#define SIGFPE 8
#define SIGSEGV 11
#define SIGTERM 15

__zavik_signal_handler signal(int sig, __zavik_signal_handler handler);
int raise(int sig);

#endif
