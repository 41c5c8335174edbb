/* exit, _Exit, abort and atexit. The program ends with AppExit in the start-up
 * (zavik_finish in crt0.S), which keeps the status in zavik_exit_code. */
#include <stdlib.h>

enum { MAX_EXIT_FUNCTIONS = 32 };

static void (*exit_functions[MAX_EXIT_FUNCTIONS])(void);
static int exit_function_count;

int atexit(void (*function)(void)) {
  if (exit_function_count == MAX_EXIT_FUNCTIONS) return -1;
  exit_functions[exit_function_count++] = function;
  return 0;
}

void _Exit(int status) {
  __asm__ volatile("jmp zavik_finish" : : "a"(status));
  __builtin_unreachable();
}

/* The functions given to atexit run last first. */
void exit(int status) {
  while (exit_function_count > 0) exit_functions[--exit_function_count]();
  _Exit(status);
}

/* The status of a program ended by SIGABRT on a POSIX shell. */
void abort(void) { _Exit(134); }
