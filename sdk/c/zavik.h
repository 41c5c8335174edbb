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

/* Every constant of zavik.inc, by the same name with ZAVIK_ in front (the command codes
 * CMD_x as ZAVIK_x); a test holds the two files to the same values. */

/* The gates and selectors. */
enum {
  ZAVIK_API_GATE = 0xC7,
  ZAVIK_SYSTEM_GATE = 0xCC,
  ZAVIK_DATA_SELECTOR = 15, /* DS, ES, SS at start; writable */
  ZAVIK_CODE_SELECTOR = 7,  /* CS at start; read-only */
};

/* Command codes of the API gate. */
enum {
  ZAVIK_LIST_END = 0x00,
  ZAVIK_LIBRARY_INIT = 0x04,
  ZAVIK_APP_EXIT = 0x08,
  ZAVIK_SIGNAL_HANDLER_SET = 0x10,
  ZAVIK_SCREEN_SIZE_GET = 0x14,
  ZAVIK_SIGNAL_ACK = 0x18,
  ZAVIK_NOP = 0x1C,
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

/* SignalAck options. */
enum {
  ZAVIK_ACK_WAIT_SIGNAL = 0x01,         /* wait until a signal is pending */
  ZAVIK_ACK_WAIT_FOREVER = 0x02,        /* wait until the program is reset */
  ZAVIK_ACK_WAIT_SIGNAL_OR_TIME = 0x03, /* a signal, or the wait count runs out */
  ZAVIK_ACK_TIME = 0x04,                /* add the three time words to the wait count */
  ZAVIK_ACK_CLEAR_TIME = 0x08,          /* set the wait count to 0 first */
  ZAVIK_ACK_RETURN = 0x80,              /* without a wait: return from the signal handler */
};

/* TextboxOpen options and modes. MODE_BYTES draws from the font bitmap in its own
 * colours: the foreground colour of PutString is not used there. */
enum {
  ZAVIK_TEXTBOX_FRAMED = 0x0001, /* coloured cells and a three-ring frame */
  ZAVIK_TEXTBOX_SMALL = 0x0010,  /* cells 8 pixels high instead of 16 */
  ZAVIK_TEXTBOX_TITLE = 0x1000,  /* the title text of its window: single bytes */
  ZAVIK_MODE_BYTES = 0xC0,       /* byte characters from the font bitmap */
  ZAVIK_MODE_FONTCODE = 0x00,    /* font codes (below 0x400: single width; JIS pairs) */
};

/* GraphicsBoxOpen options. */
enum {
  ZAVIK_GRAPHICS_VIEW_SIZE = 0x0002,   /* view size given apart from the buffer size */
  ZAVIK_GRAPHICS_KEEP_PIXELS = 0x1000, /* no fill at opening */
  ZAVIK_GRAPHICS_NO_DRAW = 0x8000,     /* no drawing at opening */
};

/* PutString options. */
enum {
  ZAVIK_PUT_BACKGROUND = 0x0001, /* use the background parameter, not the box's colour */
  ZAVIK_PUT_BYTES = 0x1000,      /* characters are bytes (+ base) */
  ZAVIK_PUT_WORDS = 0x2000,      /* characters are 16-bit values (+ base) */
  ZAVIK_PUT_ELSEWHERE = 0x4000,  /* string offset and selector follow the length */
};

/* TimerSet options. */
enum {
  ZAVIK_TIMER_DISARM = 0x01,
  ZAVIK_TIMER_ARM = 0x02,
  ZAVIK_TIMER_INTERVAL = 0x10, /* the interval words follow (with TIMER_ARM) */
  ZAVIK_TIMER_BASE = 0x20,     /* the time base becomes now */
  ZAVIK_TIMER_DIFF = 0x80,     /* time-difference functions (not supported) */
};

/* Module maps. */
enum {
  ZAVIK_MAP_READ = 5,
  ZAVIK_MAP_WRITE = 7, /* read, and write back at ModuleUnmap */
};

/* Event kinds for SignalDefine, and the key and mouse codes. */
enum {
  ZAVIK_KIND_TIMER = 0x10,
  ZAVIK_KIND_KEY = 0x100,
  ZAVIK_KIND_MOUSE = 0x200,

  /* Key down = code | KEY_DOWN_FLAG, key press = the typed character's code, key up =
   * code | KEY_UP_FLAG; codes are Windows virtual-key numbers, a few translated first. */
  ZAVIK_KEY_DOWN_FLAG = 0x1000,
  ZAVIK_KEY_UP_FLAG = 0x5000,
  ZAVIK_KEY_ENTER = 0xA0,     /* 13 */
  ZAVIK_KEY_BACKSPACE = 0xA1, /* 8 */
  ZAVIK_KEY_TAB = 0xA2,       /* 9 */
  /* The digit keys 4, 6, 8, 2 while the console's "arrow" toggle is on. */
  ZAVIK_KEY_ARROW_LEFT = 0xAC,
  ZAVIK_KEY_ARROW_RIGHT = 0xAD,
  ZAVIK_KEY_ARROW_UP = 0xAE,
  ZAVIK_KEY_ARROW_DOWN = 0xAF,

  ZAVIK_VK_ESCAPE = 0x1B,
  ZAVIK_VK_SPACE = 0x20,
  ZAVIK_VK_PAGE_UP = 0x21,
  ZAVIK_VK_PAGE_DOWN = 0x22,
  ZAVIK_VK_END = 0x23,
  ZAVIK_VK_HOME = 0x24,
  ZAVIK_VK_LEFT = 0x25,
  ZAVIK_VK_UP = 0x26,
  ZAVIK_VK_RIGHT = 0x27,
  ZAVIK_VK_DOWN = 0x28,
  ZAVIK_VK_INSERT = 0x2D,
  ZAVIK_VK_DELETE = 0x2E,
  ZAVIK_VK_0 = 0x30, /* digits 0x30..0x39, letters 0x41..0x5A */
  ZAVIK_VK_A = 0x41,
  ZAVIK_VK_F1 = 0x70, /* F1..F12: 0x70..0x7B */

  /* Mouse codes: ZAVIK_MOUSE_PREFIX(p) + a button code; with a prefix, MOUSE_POSITION is
   * followed in the buffer by x and y. */
  ZAVIK_MOUSE_POSITION = 0x10,
  ZAVIK_MOUSE_LEFT_DOWN = 0x20,
  ZAVIK_MOUSE_RIGHT_DOWN = 0x21,
  ZAVIK_MOUSE_MIDDLE_DOWN = 0x22,
  ZAVIK_MOUSE_LEFT_UP = 0x30,
  ZAVIK_MOUSE_RIGHT_UP = 0x31,
  ZAVIK_MOUSE_MIDDLE_UP = 0x32,
};

/* The 16 colours. */
enum {
  ZAVIK_COLOUR_BLACK = 0,
  ZAVIK_COLOUR_DARK_RED = 1,
  ZAVIK_COLOUR_DARK_GREEN = 2,
  ZAVIK_COLOUR_OLIVE = 3,
  ZAVIK_COLOUR_DARK_BLUE = 4,
  ZAVIK_COLOUR_PURPLE = 5,
  ZAVIK_COLOUR_TEAL = 6,
  ZAVIK_COLOUR_GREY = 7,
  ZAVIK_COLOUR_LIGHT_GREY = 8,
  ZAVIK_COLOUR_RED = 9,
  ZAVIK_COLOUR_GREEN = 10,
  ZAVIK_COLOUR_YELLOW = 11,
  ZAVIK_COLOUR_BLUE = 12,
  ZAVIK_COLOUR_MAGENTA = 13,
  ZAVIK_COLOUR_CYAN = 14,
  ZAVIK_COLOUR_WHITE = 15,
};

/* Sizes of guest records. */
#define ZAVIK_TEXTBOX_BYTES(columns, rows) (64 + 8 * (columns) * (rows))
#define ZAVIK_GRAPHICSBOX_BYTES(width, height, depth) (64 + (width) * (height) * (depth))
#define ZAVIK_WINDOW_RECORD_BYTES 4
/* A module handle, n = 0..31. */
#define ZAVIK_MODULE_HANDLE(n) (0x200 + 16 * (n))
#define ZAVIK_MOUSE_PREFIX(p) ((p) * 0x1000)
/* The period of a tone of `hz` hertz for SoundTrackTone. */
#define ZAVIK_TONE(hz) ((int32_t)(0x100000000ULL / (hz)))
/* The interval words of a time in milliseconds (below 1024 s), for TimerSet and SignalAck. */
#define ZAVIK_TIME_LOW(ms) ((int32_t)(((((uint32_t)(ms) % 1000u) * 1024u + 500u) / 1000u) << 22))
#define ZAVIK_TIME_SECONDS(ms) ((ms) / 1000)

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
