/* A small formatter whose conversion switch gcc compiles into a jump table. Numbers are
 * converted with unsigned division (signed division by a constant would need the
 * one-operand IMUL the player does not have). */
#include "workload.h"

static char output[4096];
static const char *const strings[] = {"text", "", "ZAVIK", "a longer string"};

static int put_unsigned(char *p, uint32_t v, uint32_t base, int upper) {
  const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char tmp[33];
  int n = 0;
  do {
    tmp[n++] = digits[v % base];
    v /= base;
  } while (v);
  for (int i = 0; i < n; ++i) p[i] = tmp[n - 1 - i];
  return n;
}

static int format(char *out, const char *fmt, const uint32_t *args) {
  char *p = out;
  for (; *fmt; ++fmt) {
    if (*fmt != '%') {
      *p++ = *fmt;
      continue;
    }
    const uint32_t v = *args;
    switch (*++fmt) {
      case 'd':
      case 'i':
        if ((int32_t)v < 0) {
          *p++ = '-';
          p += put_unsigned(p, 0u - v, 10, 0);
        } else {
          p += put_unsigned(p, v, 10, 0);
        }
        ++args;
        break;
      case 'u': p += put_unsigned(p, v, 10, 0); ++args; break;
      case 'x': p += put_unsigned(p, v, 16, 0); ++args; break;
      case 'X': p += put_unsigned(p, v, 16, 1); ++args; break;
      case 'o': p += put_unsigned(p, v, 8, 0); ++args; break;
      case 'b': p += put_unsigned(p, v, 2, 0); ++args; break;
      case 'c': *p++ = (char)v; ++args; break;
      case 's': /* an index into the string table: the same source also runs on 64-bit hosts */
        for (const char *s = strings[v % 4]; *s; ++s) *p++ = *s;
        ++args;
        break;
      case 'p':
        *p++ = '0';
        *p++ = 'x';
        p += put_unsigned(p, v, 16, 0);
        ++args;
        break;
      case '%': *p++ = '%'; break;
      default: *p++ = '?'; break;
    }
  }
  *p = 0;
  return (int)(p - out);
}

void WORKLOAD(uint32_t *out) {
  static const char *const formats[] = {
      "%d|%i|%u|%x|%X|%o|%b", "[%c%c%c] %s %% %p", "%d %d %d %q", "%u/%x/%o/%b/%X",
  };
  uint32_t state = 77;
  int length = 0;
  uint32_t hash = 2166136261u;
  for (int round = 0; round < 200; ++round) {
    uint32_t args[8];
    for (int i = 0; i < 8; ++i) args[i] = next_random(&state) >> (round % 29);
    if (round % 4 == 1) {
      args[0] = 'Z';
      args[1] = 'A';
      args[2] = 'V';
      args[3] = (uint32_t)round;
    }
    const int n = format(output, formats[round % 4], args);
    length += n;
    for (int i = 0; i < n; ++i) hash = (hash ^ (uint8_t)output[i]) * 16777619u;
  }
  out[0] = (uint32_t)length;
  out[1] = hash;
  /* The last line, packed, so that a difference shows where it is. */
  for (int i = 0; i < 10 * 4; ++i) ((uint8_t *)&out[2])[i] = (uint8_t)output[i];
}
