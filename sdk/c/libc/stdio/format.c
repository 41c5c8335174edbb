/* The printf conversion engine: reads the format top-down, one conversion (a % and what follows it)
 * at a time, and writes the result into a sink.
 *
 * Integers are converted as two 32-bit halves, so that no 64-bit division (and no call
 * into libgcc) is needed: a division by the base is three 32-bit divisions. */
#include <stdint.h>

#include "format.h"

/* A float argument as it lies on the stack: 8 bytes for a double, 12 for a long double. */
struct double_bytes {
  uint32_t words[2];
};
struct long_double_bytes {
  uint32_t words[3];
};

/* An unsigned value of up to 64 bits, as halves. */
struct wide {
  uint32_t high;
  uint32_t low;
};

static int is_digit(char c) { return c >= '0' && c <= '9'; }

static const char *read_flags(const char *f, unsigned *flags) {
  for (;; ++f) {
    switch (*f) {
      case '-': *flags |= ZAVIK_FLAG_LEFT; break;
      case '+': *flags |= ZAVIK_FLAG_PLUS; break;
      case ' ': *flags |= ZAVIK_FLAG_SPACE; break;
      case '#': *flags |= ZAVIK_FLAG_ALT; break;
      case '0': *flags |= ZAVIK_FLAG_ZERO; break;
      default: return f;
    }
  }
}

static const char *read_number(const char *f, int *value) {
  unsigned n = 0;
  while (is_digit(*f)) {
    if (n < 100000000u) n = n * 10u + (unsigned)(*f - '0');
    ++f;
  }
  *value = (int)n;
  return f;
}

/* The width: digits or '*' (a negative argument means '-' and its magnitude). */
static const char *read_width(const char *f, struct zavik_format_spec *spec, va_list *args) {
  if (*f != '*') return read_number(f, &spec->width);
  int w = va_arg(*args, int);
  if (w < 0) {
    spec->flags |= ZAVIK_FLAG_LEFT;
    w = (int)(0u - (unsigned)w);
  }
  spec->width = w;
  return f + 1;
}

/* The precision: '.' then digits or '*' (a negative argument means none). */
static const char *read_precision(const char *f, struct zavik_format_spec *spec, va_list *args) {
  if (*f != '.') return f;
  ++f;
  if (*f == '*') {
    const int p = va_arg(*args, int);
    spec->precision = p < 0 ? -1 : p;
    return f + 1;
  }
  return read_number(f, &spec->precision);
}

static const char *read_length(const char *f, char *length) {
  switch (*f) {
    case 'h':
      if (f[1] == 'h') {
        *length = 'H';
        return f + 2;
      }
      *length = 'h';
      return f + 1;
    case 'l':
      if (f[1] == 'l') {
        *length = 'q';
        return f + 2;
      }
      *length = 'l';
      return f + 1;
    case 'q': case 'j': case 'z': case 't': case 'L':
      *length = *f;
      return f + 1;
    default:
      return f;
  }
}

static int is_wide(char length) { return length == 'q' || length == 'j' || length == 'L'; }

/* The unsigned argument of an o, u, x or X conversion, cut to its length. (Results go
 * through pointers: a struct returned by value costs a RET imm16, which the legacy rules
 * refuse.) */
static void unsigned_argument(char length, va_list *args, struct wide *v) {
  v->high = 0;
  if (is_wide(length)) {
    const unsigned long long x = va_arg(*args, unsigned long long);
    v->high = (uint32_t)(x >> 32);
    v->low = (uint32_t)x;
    return;
  }
  v->low = va_arg(*args, unsigned int);
  if (length == 'H') v->low = (unsigned char)v->low;
  if (length == 'h') v->low = (unsigned short)v->low;
}

/* The magnitude of the signed argument of a d or i conversion; returns its sign. A value
 * of 32 bits is negated in 32 bits: no carry from one half into the other, which the
 * legacy flag rules do not give as the 80386 does. */
static int signed_argument(char length, va_list *args, struct wide *v) {
  v->high = 0;
  if (!is_wide(length)) {
    int x = va_arg(*args, int);
    if (length == 'H') x = (signed char)x;
    if (length == 'h') x = (short)x;
    v->low = x < 0 ? 0u - (uint32_t)x : (uint32_t)x;
    return x < 0;
  }
  const long long x = va_arg(*args, long long);
  v->high = (uint32_t)((unsigned long long)x >> 32);
  v->low = (uint32_t)x;
  const int negative = (v->high & 0x80000000u) != 0;
  if (negative) {
    v->low = ~v->low + 1u;
    v->high = ~v->high + (v->low == 0 ? 1u : 0u);
  }
  return negative;
}

/* Divides v by base (2..16) in place and returns the remainder. */
static unsigned divide_wide(struct wide *v, unsigned base) {
  if (v->high == 0) {
    const unsigned r = v->low % base;
    v->low /= base;
    return r;
  }
  unsigned r = v->high % base;
  v->high /= base;
  uint32_t t = (r << 16) | (v->low >> 16);
  const uint32_t q1 = t / base;
  r = t % base;
  t = (r << 16) | (v->low & 0xFFFFu);
  const uint32_t q0 = t / base;
  r = t % base;
  v->low = (q1 << 16) | q0;
  return r;
}

/* Writes the digits of v before `end`, returns where they start. */
static char *digits(char *end, struct wide v, unsigned base, int upper) {
  const char *alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  while (v.high != 0 || v.low != 0) *--end = alphabet[divide_wide(&v, base)];
  return end;
}

/* Writes a converted number: prefix (sign or 0x), zeros up to the precision, the digits,
 * padded to the width with spaces (or zeros with '0' and no precision). */
static void put_number(struct zavik_sink *out, const struct zavik_format_spec *spec, const char *prefix,
                       const char *text, int length) {
  int prefix_length = 0;
  while (prefix[prefix_length] != 0) ++prefix_length;
  const int zeros = spec->precision > length ? spec->precision - length : 0;
  const int total = prefix_length + zeros + length;
  const int pad = spec->width > total ? spec->width - total : 0;
  const int zero_pad = (spec->flags & ZAVIK_FLAG_ZERO) && !(spec->flags & ZAVIK_FLAG_LEFT) && spec->precision < 0;
  if (!(spec->flags & ZAVIK_FLAG_LEFT) && !zero_pad) __zavik_sink_pad(out, ' ', pad);
  for (int i = 0; i < prefix_length; ++i) __zavik_sink_put(out, prefix[i]);
  if (zero_pad) __zavik_sink_pad(out, '0', pad);
  __zavik_sink_pad(out, '0', zeros);
  for (int i = 0; i < length; ++i) __zavik_sink_put(out, text[i]);
  if (spec->flags & ZAVIK_FLAG_LEFT) __zavik_sink_pad(out, ' ', pad);
}

static void format_integer(struct zavik_sink *out, const struct zavik_format_spec *spec, va_list *args) {
  const char c = spec->conversion;
  int negative = 0;
  struct wide v;
  if (c == 'd' || c == 'i')
    negative = signed_argument(spec->length, args, &v);
  else
    unsigned_argument(spec->length, args, &v);
  const unsigned base = c == 'o' ? 8u : (c == 'x' || c == 'X') ? 16u : 10u;
  const int zero = v.high == 0 && v.low == 0;
  char buffer[24];
  char *end = buffer + sizeof buffer;
  char *start = digits(end, v, base, c == 'X');
  if (zero && spec->precision != 0) *--start = '0';
  if (c == 'o' && (spec->flags & ZAVIK_FLAG_ALT) && *start != '0') *--start = '0';

  const char *prefix = "";
  if (negative)
    prefix = "-";
  else if ((c == 'd' || c == 'i') && (spec->flags & ZAVIK_FLAG_PLUS))
    prefix = "+";
  else if ((c == 'd' || c == 'i') && (spec->flags & ZAVIK_FLAG_SPACE))
    prefix = " ";
  else if (base == 16 && (spec->flags & ZAVIK_FLAG_ALT) && !zero)
    prefix = c == 'X' ? "0X" : "0x";
  put_number(out, spec, prefix, start, (int)(end - start));
}

/* Writes `length` bytes of text padded to the width. */
static void put_padded(struct zavik_sink *out, const struct zavik_format_spec *spec, const char *text, int length) {
  const int pad = spec->width > length ? spec->width - length : 0;
  if (!(spec->flags & ZAVIK_FLAG_LEFT)) __zavik_sink_pad(out, ' ', pad);
  for (int i = 0; i < length; ++i) __zavik_sink_put(out, text[i]);
  if (spec->flags & ZAVIK_FLAG_LEFT) __zavik_sink_pad(out, ' ', pad);
}

static void format_string(struct zavik_sink *out, const struct zavik_format_spec *spec, va_list *args) {
  const char *s = va_arg(*args, const char *);
  if (s == NULL) s = (spec->precision < 0 || spec->precision >= 6) ? "(null)" : "";
  int length = 0;
  while (s[length] != 0 && (spec->precision < 0 || length < spec->precision)) ++length;
  put_padded(out, spec, s, length);
}

static void format_char(struct zavik_sink *out, const struct zavik_format_spec *spec, va_list *args) {
  const char c = (char)va_arg(*args, int);
  put_padded(out, spec, &c, 1);
}

/* %p: "(nil)" for a null pointer, else 0x and the address in lower-case hexadecimal. */
static void format_pointer(struct zavik_sink *out, const struct zavik_format_spec *spec, va_list *args) {
  const void *p = va_arg(*args, const void *);
  if (p == NULL) {
    put_padded(out, spec, "(nil)", 5);
    return;
  }
  const struct wide v = {0, (uint32_t)(uintptr_t)p};
  char buffer[12];
  char *end = buffer + sizeof buffer;
  char *start = digits(end, v, 16, 0);
  struct zavik_format_spec plain = *spec;
  plain.flags &= ~(unsigned)(ZAVIK_FLAG_PLUS | ZAVIK_FLAG_SPACE);
  put_number(out, &plain, "0x", start, (int)(end - start));
}

/* %n: the count of characters so far, stored through the argument. */
static void store_count(const struct zavik_sink *out, char length, va_list *args) {
  switch (length) {
    case 'H': *va_arg(*args, signed char *) = (signed char)out->count; break;
    case 'h': *va_arg(*args, short *) = (short)out->count; break;
    case 'q': case 'j': *va_arg(*args, long long *) = (long long)out->count; break;
    default: *va_arg(*args, int *) = (int)out->count; break;
  }
}

static void format_float(struct zavik_sink *out, const struct zavik_format_spec *spec, va_list *args) {
  if (spec->length == 'L') {
    const struct long_double_bytes v = va_arg(*args, struct long_double_bytes);
    __zavik_format_float(out, spec, &v);
  } else {
    const struct double_bytes v = va_arg(*args, struct double_bytes);
    __zavik_format_float(out, spec, &v);
  }
}

/* One conversion; returns 0 for an unknown conversion character. */
static int convert(struct zavik_sink *out, const struct zavik_format_spec *spec, va_list *args) {
  switch (spec->conversion) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': format_integer(out, spec, args); return 1;
    case 's': format_string(out, spec, args); return 1;
    case 'c': format_char(out, spec, args); return 1;
    case 'p': format_pointer(out, spec, args); return 1;
    case 'n': store_count(out, spec->length, args); return 1;
    case '%': __zavik_sink_put(out, '%'); return 1;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      format_float(out, spec, args);
      return 1;
    default: return 0;
  }
}

int __zavik_format(struct zavik_sink *out, const char *format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  const char *f = format;
  while (*f != 0) {
    if (*f != '%') {
      __zavik_sink_put(out, *f++);
      continue;
    }
    const char *start = f++;
    struct zavik_format_spec spec = {0, 0, -1, 0, 0};
    f = read_flags(f, &spec.flags);
    f = read_width(f, &spec, &ap);
    f = read_precision(f, &spec, &ap);
    f = read_length(f, &spec.length);
    spec.conversion = *f;
    if (*f != 0 && convert(out, &spec, &ap)) {
      ++f;
      continue;
    }
    /* An unknown or unfinished conversion is written as it stands. */
    while (start != f) __zavik_sink_put(out, *start++);
  }
  va_end(ap);
  if (out->size != 0) out->buffer[out->count < out->size ? out->count : out->size - 1] = 0;
  return (int)out->count;
}
