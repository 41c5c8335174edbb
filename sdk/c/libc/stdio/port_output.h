/* The debug output port 0xE9: every byte written there goes to the player's output. */
#ifndef ZAVIK_LIBC_PORT_OUTPUT_H
#define ZAVIK_LIBC_PORT_OUTPUT_H

enum { ZAVIK_DEBUG_PORT = 0xE9 };

/* OUT DX, AL: the form every core runs (the legacy core only logs it). */
static inline void __zavik_port_write(char c) {
  __asm__ volatile("outb %%al, %%dx" : : "a"(c), "d"((unsigned short)ZAVIK_DEBUG_PORT));
}

#endif
