/* zavik.h: system calls from C for ZAVIK applications (built with crt0.S and zavik.ld).
 *
 * A system call runs a command list: doublewords in data memory, each command a code
 * followed by its parameters, ended by ZAVIK_LIST_END. The start-up has already run
 * LibraryInit when main is entered.
 *
 *     static int32_t open_list[] = {ZAVIK_WINDOW_OPEN, (int32_t)&window, 0, 256, 64,
 *                                   ZAVIK_LIST_END};
 *     zavik_call(open_list);
 *
 * Keep lists in writable data (not const): some commands write into them (RandomGet) or
 * into records they point to.
 */
#ifndef ZAVIK_H
#define ZAVIK_H

#include <stdint.h>

/* Command codes of the API gate. */
enum {
  ZAVIK_LIST_END = 0x00,
  ZAVIK_LIBRARY_INIT = 0x04,
  ZAVIK_APP_EXIT = 0x08,
  ZAVIK_SIGNAL_HANDLER_SET = 0x10,
  ZAVIK_SCREEN_SIZE_GET = 0x14,
  ZAVIK_SIGNAL_ACK = 0x18,
  ZAVIK_WINDOW_OPEN = 0x20,
  ZAVIK_TEXTBOX_OPEN = 0x28,
  ZAVIK_GRAPHICS_BOX_OPEN = 0x30,
  ZAVIK_PUT_STRING = 0x40,
  ZAVIK_IMAGE_DRAW = 0x4C,
  ZAVIK_LINE_DRAW = 0x54,
  ZAVIK_GRAPHICS_BOX_FLUSH = 0x58,
  ZAVIK_SIGNAL_BUFFER_INIT = 0x60,
  ZAVIK_SIGNAL_DEFINE = 0x68,
  ZAVIK_TIMER_TAG = 0x70,
  ZAVIK_TIMER_CLOSE = 0x74,
  ZAVIK_TIMER_SET = 0x78,
  ZAVIK_SOUND_TRACK_OPEN = 0x80,
  ZAVIK_SOUND_TRACK_CLOSE = 0x84,
  ZAVIK_SOUND_TRACK_TONE = 0x8C,
  ZAVIK_MODULE_HANDLE_INIT = 0xA0,
  ZAVIK_MODULE_HANDLE_MOVE = 0xAC,
  ZAVIK_MODULE_MAP = 0xC0,
  ZAVIK_MODULE_UNMAP = 0xC4,
  ZAVIK_MODULE_INFO = 0xC8,
  ZAVIK_FONT_DEFINE = 0xE0,
  ZAVIK_FONTSET_SELECT = 0xE8,
  ZAVIK_TEXT_DECODE = 0xEC,
  ZAVIK_RANDOM_GET = 0x118,
  ZAVIK_MODULE_RESIZE = 0x120,
};

/* Command code of the system API gate. */
enum { ZAVIK_SHELL_OPEN = 0x20 };

/* Runs the command list at `list` through the API gate (a far call to selector 0xC7 with
 * the list's offset in EBX). Returns the position after the list, where EBX ends. The
 * services may change the general registers other than EBP and ESP. */
static inline int32_t *zavik_call(volatile int32_t *list) {
  int32_t *after;
  __asm__ volatile("lcall $0xC7, $0"
                   : "=b"(after)
                   : "0"(list)
                   : "eax", "ecx", "edx", "esi", "edi", "memory", "cc");
  return after;
}

/* The same through the system API gate (selector 0xCC). */
static inline int32_t *zavik_system_call(volatile int32_t *list) {
  int32_t *after;
  __asm__ volatile("lcall $0xCC, $0"
                   : "=b"(after)
                   : "0"(list)
                   : "eax", "ecx", "edx", "esi", "edi", "memory", "cc");
  return after;
}

/* Ends the program (AppExit). While the debug console is shown it returns. */
static inline void zavik_exit(void) {
  static int32_t list[] = {ZAVIK_APP_EXIT, ZAVIK_LIST_END};
  zavik_call(list);
}

/* A pseudo-random doubleword from the system (RandomGet writes it into the list). */
static inline int32_t zavik_random(void) {
  static int32_t list[] = {ZAVIK_RANDOM_GET, 0, 0, ZAVIK_LIST_END};
  zavik_call(list);
  return ((volatile int32_t *)list)[2];
}

/* main's return value, stored by the start-up. */
extern int32_t zavik_exit_code;

#endif
