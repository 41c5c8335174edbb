/* gcc turns a signed division by a constant into a one-operand IMUL. */
#include "zavik.h"

int f(int x) { return x / 7; }

volatile int input = 100;

int main(void) { return f(input); }
