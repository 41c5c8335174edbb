/* strtod, strtof, strtold and atof: the number's digits as a big integer M and a power
 * (of ten or of two), the quotient of two big integers computed bit by bit, rounded half
 * to even once to the target's precision. Digits past the 800th only count as "more". */
#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

enum { WORDS = 660, MAX_DIGITS = 800, MAX_DECIMAL_EXPONENT = 4940, MIN_DECIMAL_EXPONENT = -4960 };

/* A big natural number in 32-bit words, least significant first. */
struct big {
  uint32_t w[WORDS];
  int n;
};

static void big_set(struct big *b, uint32_t v) {
  b->w[0] = v;
  b->n = v != 0;
}

static void big_multiply_add(struct big *b, uint32_t factor, uint32_t addend) {
  uint64_t carry = addend;
  for (int i = 0; i < b->n; ++i) {
    const uint64_t v = (uint64_t)b->w[i] * factor + carry;
    b->w[i] = (uint32_t)v;
    carry = v >> 32;
  }
  if (carry != 0 && b->n < WORDS) b->w[b->n++] = (uint32_t)carry;
}

static void big_shift_left(struct big *b, int bits) {
  const int words = bits / 32, rest = bits % 32;
  if (b->n == 0) return;
  if (rest != 0) {
    uint32_t carry = 0;
    for (int i = 0; i < b->n; ++i) {
      const uint32_t v = b->w[i];
      b->w[i] = (v << rest) | carry;
      carry = v >> (32 - rest);
    }
    if (carry != 0 && b->n < WORDS) b->w[b->n++] = carry;
  }
  if (words != 0 && b->n + words <= WORDS) {
    for (int i = b->n - 1; i >= 0; --i) b->w[i + words] = b->w[i];
    for (int i = 0; i < words; ++i) b->w[i] = 0;
    b->n += words;
  }
}

static int big_bits(const struct big *b) {
  if (b->n == 0) return 0;
  int bits = (b->n - 1) * 32;
  for (uint32_t top = b->w[b->n - 1]; top != 0; top >>= 1) ++bits;
  return bits;
}

static int big_compare(const struct big *a, const struct big *b) {
  if (a->n != b->n) return a->n < b->n ? -1 : 1;
  for (int i = a->n - 1; i >= 0; --i)
    if (a->w[i] != b->w[i]) return a->w[i] < b->w[i] ? -1 : 1;
  return 0;
}

static void big_subtract(struct big *a, const struct big *b) {
  uint32_t borrow = 0;
  for (int i = 0; i < a->n; ++i) {
    const uint64_t sub = (uint64_t)(i < b->n ? b->w[i] : 0) + borrow;
    borrow = a->w[i] < sub;
    a->w[i] = (uint32_t)((uint64_t)a->w[i] - sub);
  }
  while (a->n > 0 && a->w[a->n - 1] == 0) --a->n;
}

static const uint32_t small_powers_of_ten[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

/* b * 10^count, nine powers a step. */
static void big_power_of_ten(struct big *b, int count) {
  for (; count >= 9; count -= 9) big_multiply_add(b, 1000000000U, 0);
  if (count > 0) big_multiply_add(b, small_powers_of_ten[count], 0);
}

/* The value num/den as 64 bits with the top one set, the two bits after them, and the
 * binary exponent of the top bit. num and den are not zero; both are used up. */
struct quotient {
  uint64_t bits;
  int round, sticky;
  int exponent;
};

static void divide(struct big *num, struct big *den, struct quotient *q) {
  int e = big_bits(num) - big_bits(den);
  if (e > 0) big_shift_left(den, e);
  if (e < 0) big_shift_left(num, -e);
  if (big_compare(num, den) < 0) big_shift_left(num, 1), --e;
  q->exponent = e;
  q->bits = 0;
  q->round = 0;
  for (int i = 0; i < 65; ++i) {
    const int bit = big_compare(num, den) >= 0;
    if (bit) big_subtract(num, den);
    if (i < 64)
      q->bits = (q->bits << 1) | (uint64_t)bit;
    else
      q->round = bit;
    big_shift_left(num, 1);
  }
  q->sticky = num->n != 0;
}

/* A target format: significant bits and the exponent of the smallest normal's top bit. */
struct format {
  int precision;
  int min_exponent;
  int max_exponent;
};

/* The quotient rounded to the format: the kept integer K (value K * 2^scale). Sets *inexact. */
static uint64_t round_to(const struct quotient *q, const struct format *f, int *scale, int *inexact) {
  int keep = f->precision;
  if (q->exponent < f->min_exponent) keep -= f->min_exponent - q->exponent;
  *scale = q->exponent - keep + 1;
  uint64_t kept;
  int round, sticky;
  if (keep >= 64) {
    kept = q->bits, round = q->round, sticky = q->sticky;
  } else if (keep > 0) {
    kept = q->bits >> (64 - keep);
    round = (int)((q->bits >> (63 - keep)) & 1);
    sticky = (q->bits & ((1ULL << (63 - keep)) - 1)) != 0 || q->round || q->sticky;
  } else {
    kept = 0;
    round = keep == 0;
    sticky = keep == 0 ? ((q->bits << 1) != 0 || q->round || q->sticky) : 1;
  }
  *inexact = round || sticky;
  if (round && (sticky || (kept & 1))) ++kept;
  if (kept == 0 && keep >= 64) kept = 1ULL << 63, ++*scale;  /* 64 ones carried out */
  return kept;
}

/* The parsed text: sign, digits in `num`, power (of ten, or of two when hex). */
struct parsed {
  int negative;
  int hex;
  int power;
  int zero;
  int digits;           /* significant digits in num */
  const char *end;
};

static int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

static int digit_value(int c, int hex) { return hex ? hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1); }

static const char *read_exponent(const char *s, char letter, int *power) {
  if ((*s | 0x20) != letter) return s;
  const char *p = s + 1;
  int negative = 0;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!isdigit((unsigned char)*p)) return s;
  long value = 0;
  for (; isdigit((unsigned char)*p); ++p)
    if (value < 1000000) value = value * 10 + (*p - '0');
  *power += negative ? -(int)value : (int)value;
  return p;
}

/* Reads the mantissa's digits into num; returns 0 when there is none. */
static int read_number(const char *s, struct big *num, struct parsed *p) {
  const int base = p->hex ? 16 : 10;
  const int shift = p->hex ? 4 : 1;
  int digits = 0, significant = 0, seen_point = 0, more = 0;
  big_set(num, 0);
  for (;; ++s) {
    if (*s == '.' && !seen_point) {
      seen_point = 1;
      continue;
    }
    const int d = digit_value((unsigned char)*s, p->hex);
    if (d < 0) break;
    ++digits;
    if (significant == 0 && d == 0) {
      if (seen_point) p->power -= shift;
      continue;
    }
    if (significant < MAX_DIGITS) {
      big_multiply_add(num, (uint32_t)base, (uint32_t)d);
      ++significant;
      if (seen_point) p->power -= shift;
    } else {
      more |= d != 0;
      if (!seen_point) p->power += shift;
    }
  }
  if (digits == 0) return 0;
  if (more) big_multiply_add(num, (uint32_t)base, 1), p->power -= shift, ++significant;
  p->digits = significant;
  p->zero = num->n == 0;
  p->end = read_exponent(s, p->hex ? 'p' : 'e', &p->power);
  return 1;
}

static int match_word(const char *s, const char *word) {
  int i = 0;
  for (; word[i] != 0; ++i)
    if (tolower((unsigned char)s[i]) != word[i]) return 0;
  return i;
}

/* inf, infinity, nan, nan(...): 1 for inf, 2 for nan, 0 for neither. */
static int read_special(const char *s, const char **end) {
  if (match_word(s, "inf")) {
    *end = s + (match_word(s, "infinity") ? 8 : 3);
    return 1;
  }
  if (!match_word(s, "nan")) return 0;
  const char *p = s + 3;
  *end = p;
  if (*p == '(') {
    for (++p; isalnum((unsigned char)*p) || *p == '_'; ++p) {}
    if (*p == ')') *end = p + 1;
  }
  return 2;
}

/* The rounded result as a sign, a kept integer and its scale, or a special value. */
struct result {
  int negative;
  int kind;             /* 0 finite, 1 infinity, 2 nan */
  uint64_t kept;
  int scale;
};

static void convert(const char *s, char **end, const struct format *f, struct result *r) {
  const char *p = s;
  while (isspace((unsigned char)*p)) ++p;
  struct parsed parsed = {0, 0, 0, 1, 0, s};
  if (*p == '+' || *p == '-') parsed.negative = *p++ == '-';
  r->negative = parsed.negative;
  r->kind = 0;
  r->kept = 0;
  r->scale = 0;
  const char *special_end;
  const int special = read_special(p, &special_end);
  if (special != 0) {
    r->kind = special;
    if (end) *end = (char *)special_end;
    return;
  }
  struct big num, den;
  if (p[0] == '0' && (p[1] | 0x20) == 'x' && (hex_value((unsigned char)p[2]) >= 0 ||
                                               (p[2] == '.' && hex_value((unsigned char)p[3]) >= 0))) {
    parsed.hex = 1;
    read_number(p + 2, &num, &parsed);
  } else if (!read_number(p, &num, &parsed)) {
    if (end) *end = (char *)s;
    return;
  }
  if (end) *end = (char *)parsed.end;
  if (parsed.zero) return;
  big_set(&den, 1);
  if (parsed.hex) {
    const int top = big_bits(&num) + parsed.power;
    if (top > 16400) parsed.power = 16400 - big_bits(&num);
    if (top < -16600) return (void)(errno = ERANGE);
    if (parsed.power > 0) big_shift_left(&num, parsed.power);
    if (parsed.power < 0) big_shift_left(&den, -parsed.power);
  } else {
    const int digits = parsed.digits;
    const int top = digits + parsed.power;
    if (top > MAX_DECIMAL_EXPONENT) parsed.power = MAX_DECIMAL_EXPONENT - digits;
    if (top < MIN_DECIMAL_EXPONENT) return (void)(errno = ERANGE);
    if (parsed.power > 0) big_power_of_ten(&num, parsed.power);
    if (parsed.power < 0) big_power_of_ten(&den, -parsed.power);
  }
  struct quotient q;
  divide(&num, &den, &q);
  int inexact;
  r->kept = round_to(&q, f, &r->scale, &inexact);
  const int top_exponent = r->scale + f->precision - 1;
  if (r->kept == 0 || (q.exponent < f->min_exponent && inexact && r->kept < (1ULL << (f->precision - 1))))
    errno = ERANGE;
  if (top_exponent > f->max_exponent || (top_exponent == f->max_exponent && r->kept >> (f->precision - 1) > 1)) {
    r->kind = 1;
    errno = ERANGE;
  }
}

/* The bits of a binary interchange format (float, double) from a result. */
static uint64_t interchange_bits(const struct result *r, const struct format *f, int exponent_bits) {
  const int fraction_bits = f->precision - 1;
  const uint64_t sign = (uint64_t)r->negative << (fraction_bits + exponent_bits);
  const uint64_t all_ones = (1ULL << exponent_bits) - 1;
  if (r->kind == 1) return sign | (all_ones << fraction_bits);
  if (r->kind == 2) return sign | (all_ones << fraction_bits) | (1ULL << (fraction_bits - 1));
  if (r->kept < (1ULL << fraction_bits)) return sign | r->kept;
  /* normal (a carry to 2^precision lands in the exponent field by itself) */
  const int top = r->scale + fraction_bits;
  return sign | (((uint64_t)(top - f->min_exponent) << fraction_bits) + r->kept);
}

static const struct format double_format = {53, -1022, 1023};
static const struct format float_format = {24, -126, 127};
static const struct format long_double_format = {64, -16382, 16383};

double strtod(const char *restrict s, char **restrict end) {
  struct result r;
  convert(s, end, &double_format, &r);
  const uint64_t bits = interchange_bits(&r, &double_format, 11);
  union { uint64_t bits; double value; } u;
  u.bits = bits;
  return u.value;
}

float strtof(const char *restrict s, char **restrict end) {
  struct result r;
  convert(s, end, &float_format, &r);
  union { uint32_t bits; float value; } u;
  u.bits = (uint32_t)interchange_bits(&r, &float_format, 8);
  return u.value;
}

long double strtold(const char *restrict s, char **restrict end) {
  struct result r;
  convert(s, end, &long_double_format, &r);
  union { unsigned char bytes[sizeof(long double)]; long double value; } u;
  for (unsigned i = 0; i < sizeof u.bytes; ++i) u.bytes[i] = 0;
  uint64_t significand = r.kept;
  int field = 0;
  if (r.kind != 0) {
    field = 0x7FFF;
    significand = r.kind == 1 ? 1ULL << 63 : 3ULL << 62;
  } else if (significand != 0) {
    field = significand >> 63 ? r.scale + 63 + 16383 : 0;
  }
  for (int i = 0; i < 8; ++i) u.bytes[i] = (unsigned char)(significand >> (8 * i));
  const unsigned top = (unsigned)field | ((unsigned)r.negative << 15);
  u.bytes[8] = (unsigned char)top;
  u.bytes[9] = (unsigned char)(top >> 8);
  return u.value;
}

double atof(const char *s) { return strtod(s, (char **)0); }
