/* stopwatch.c: a stopwatch in C for the ZAVIK player.
 *
 * Space starts and stops it, R sets it back to zero, Esc ends the program. The guest
 * timer steps it every tenth of a second; the help text is Shift-JIS, turned into font
 * codes by TextDecode before it is printed.
 *
 * Built by the project with zavik_c_app (examples/CMakeLists.txt) into
 * build/examples/stopwatch.bin, with stopwatch.sym beside it.
 */
#include "zavik.h"

enum {
  SIG_TICK = 1,
  SIG_SPACE = 2,
  SIG_RESET = 3,
  SIG_ESCAPE = 4,
  TIMER_CODE = 7,
  END_MARK = 0,
  REWIND = -1,
  STEP_MS = 100,
  COLUMNS = 28,
  ROWS = 4,
  SIGNAL_WORDS = 64,
  TITLE_COLUMNS = 9,
};

static int32_t window;
static int32_t signal_buffer[SIGNAL_WORDS + 4]; /* 16 bytes spare for a rewind record */
static uint8_t box[ZAVIK_TEXTBOX_BYTES(COLUMNS, ROWS)] __attribute__((aligned(4)));
static uint8_t title_box[ZAVIK_TEXTBOX_BYTES(TITLE_COLUMNS, 1)] __attribute__((aligned(4)));
static char title[] = "STOPWATCH";

/* "スペース：開始／停止" and "Ｒ：リセット　Ｅｓｃ：終了" in Shift-JIS. */
static char help1[] = "\x83\x58\x83\x79\x81\x5B\x83\x58\x81\x46\x8A\x4A\x8E\x6E\x81\x5E\x92\xE2\x8E\x7E";
static char help2[] =
    "\x82\x71\x81\x46\x83\x8A\x83\x5A\x83\x62\x83\x67\x81\x40\x82\x64\x82\x93\x82\x83\x81\x46\x8F\x49\x97\xB9";
/* TextDecode writes a code for each byte: a double-width character fills two cells. */
enum { HELP1_CELLS = sizeof help1 - 1, HELP2_CELLS = sizeof help2 - 1 };
static int32_t help1_codes[HELP1_CELLS];
static int32_t help2_codes[HELP2_CELLS];

static int32_t setup[] = {
    ZAVIK_SIGNAL_BUFFER_INIT, sizeof signal_buffer - 16, 0 /* buffer */, END_MARK, REWIND,
    ZAVIK_SIGNAL_DEFINE, 0, ZAVIK_KIND_KEY, ZAVIK_KEY_DOWN_FLAG | ZAVIK_VK_SPACE, 0, 0, SIG_SPACE,
    ZAVIK_SIGNAL_DEFINE, 0, ZAVIK_KIND_KEY, ZAVIK_KEY_DOWN_FLAG | 'R', 0, 0, SIG_RESET,
    ZAVIK_SIGNAL_DEFINE, 0, ZAVIK_KIND_KEY, ZAVIK_KEY_DOWN_FLAG | ZAVIK_VK_ESCAPE, 0, 0, SIG_ESCAPE,
    ZAVIK_SIGNAL_DEFINE, 0, ZAVIK_KIND_TIMER, TIMER_CODE, 0, 0, SIG_TICK,
    ZAVIK_WINDOW_OPEN, 0 /* window */, 0, COLUMNS * 8 + 16, ROWS * 16 + 16,
    ZAVIK_TEXTBOX_OPEN, ZAVIK_TEXTBOX_TITLE, 0 /* title_box */, ZAVIK_COLOUR_BLACK, TITLE_COLUMNS, 1, 0, 0,
    0 /* window */, ZAVIK_MODE_FONTCODE, 0x20,
    ZAVIK_TEXTBOX_OPEN, ZAVIK_TEXTBOX_FRAMED, 0 /* box */, ZAVIK_COLOUR_DARK_BLUE, COLUMNS, ROWS, 8, 8,
    0 /* window */, ZAVIK_MODE_FONTCODE, 0x20,
    ZAVIK_LIST_END};
enum {
  SETUP_BUFFER = 2,
  SETUP_WINDOW = 5 + 4 * 7 + 1,
  SETUP_TITLE_BOX = SETUP_WINDOW + 4 + 2,
  SETUP_TITLE_WINDOW = SETUP_TITLE_BOX + 6,
  SETUP_BOX = SETUP_TITLE_WINDOW + 3 + 2,
  SETUP_BOX_WINDOW = SETUP_BOX + 6,
};

/* Shift-JIS text into font codes (single bytes as they are, pairs from 0x400 on). */
static int32_t decode[] = {ZAVIK_TEXT_DECODE, 1, 0, 0, ZAVIK_DATA_SELECTOR, 0, ZAVIK_DATA_SELECTOR, 0, 0x400,
                           ZAVIK_LIST_END};

/* One string of 32-bit codes (no size bits in the options) or of bytes. */
static int32_t put[] = {ZAVIK_PUT_STRING, 0, 0, 0, 0, ZAVIK_COLOUR_WHITE, ZAVIK_COLOUR_DARK_BLUE, 0, 0,
                        ZAVIK_DATA_SELECTOR, ZAVIK_LIST_END};

static int32_t timer[] = {ZAVIK_TIMER_SET, ZAVIK_TIMER_BASE | ZAVIK_TIMER_ARM | ZAVIK_TIMER_INTERVAL, TIMER_CODE,
                          ZAVIK_TIME_LOW(STEP_MS), ZAVIK_TIME_SECONDS(STEP_MS), 0, ZAVIK_LIST_END};
static int32_t timer_stop[] = {ZAVIK_TIMER_SET, ZAVIK_TIMER_DISARM, TIMER_CODE, ZAVIK_LIST_END};
static int32_t ack[] = {ZAVIK_SIGNAL_ACK, ZAVIK_ACK_WAIT_SIGNAL, 0, 0, ZAVIK_LIST_END};

static int32_t tenths;  /* the time shown */
static int32_t running; /* the timer is armed */

static int32_t address(const volatile void *p) { return (int32_t)(uintptr_t)p; }

static void put_codes(int32_t row, int32_t column, int32_t foreground, const int32_t *codes, int32_t count) {
  put[1] = ZAVIK_PUT_BACKGROUND | ZAVIK_PUT_ELSEWHERE;
  put[2] = column;
  put[3] = row;
  put[4] = address(box);
  put[5] = foreground;
  put[7] = count;
  put[8] = address(codes);
  zavik_call(put);
}

static void decode_text(const char *text, int32_t bytes, int32_t *codes) {
  decode[2] = bytes;
  decode[3] = address(text);
  decode[5] = address(codes);
  zavik_call(decode);
}

/* "00:00.0": minutes, seconds and tenths, in the middle of the box's first row. */
static void show_time(void) {
  static int32_t codes[7];
  const uint32_t t = (uint32_t)tenths;
  const uint32_t seconds = t / 10u;
  const uint32_t minutes = seconds / 60u;
  const uint32_t digits[] = {minutes / 10u % 10u, minutes % 10u, seconds % 60u / 10u, seconds % 10u, t % 10u};
  codes[0] = '0' + (int32_t)digits[0];
  codes[1] = '0' + (int32_t)digits[1];
  codes[2] = ':';
  codes[3] = '0' + (int32_t)digits[2];
  codes[4] = '0' + (int32_t)digits[3];
  codes[5] = '.';
  codes[6] = '0' + (int32_t)digits[4];
  put_codes(0, (COLUMNS - 7) / 2, running ? ZAVIK_COLOUR_YELLOW : ZAVIK_COLOUR_WHITE, codes, 7);
}

static void start_stop(void) {
  running = !running;
  zavik_call(running ? timer : timer_stop);
  show_time();
}

int main(void) {
  setup[SETUP_BUFFER] = address(signal_buffer);
  setup[SETUP_WINDOW] = setup[SETUP_TITLE_WINDOW] = setup[SETUP_BOX_WINDOW] = address(&window);
  setup[SETUP_TITLE_BOX] = address(title_box);
  setup[SETUP_BOX] = address(box);
  zavik_call(setup);

  /* The title box takes single bytes. */
  static int32_t title_put[] = {ZAVIK_PUT_STRING, ZAVIK_PUT_BYTES | ZAVIK_PUT_ELSEWHERE, 0, 0, 0,
                                ZAVIK_COLOUR_WHITE, 0, 0, TITLE_COLUMNS, 0, ZAVIK_DATA_SELECTOR, ZAVIK_LIST_END};
  title_put[4] = address(title_box);
  title_put[9] = address(title);
  zavik_call(title_put);

  decode_text(help1, sizeof help1 - 1, help1_codes);
  decode_text(help2, sizeof help2 - 1, help2_codes);
  put_codes(2, 1, ZAVIK_COLOUR_LIGHT_GREY, help1_codes, HELP1_CELLS);
  put_codes(3, 1, ZAVIK_COLOUR_LIGHT_GREY, help2_codes, HELP2_CELLS);
  show_time();

  volatile int32_t *read = signal_buffer;
  int32_t consumed = 0;
  for (;;) {
    ack[2] = consumed; /* what was read is acknowledged with the next wait */
    consumed = 0;
    zavik_call(ack);
    for (int32_t signal = *read; signal != END_MARK; signal = *read) {
      if (signal == REWIND) {
        consumed += read[1]; /* a rewind record counts as read; reading goes on at the start */
        read = signal_buffer;
        continue;
      }
      ++read;
      ++consumed;
      switch (signal) {
        case SIG_SPACE: start_stop(); break;
        case SIG_RESET:
          tenths = 0;
          show_time();
          break;
        case SIG_TICK:
          if (running) {
            ++tenths;
            zavik_call(timer);
            show_time();
          }
          break;
        case SIG_ESCAPE: return 0;
        default: break;
      }
    }
  }
}
