/* Floating-point conversions of printf (f F e E g G): the exact decimal expansion of the
 * binary value in a big integer, rounded half to even on the exact digits. The legacy
 * library (no floating-point unit) keeps a stub that skips the argument. */
#include "format.h"

#include <stdint.h>

#ifdef ZAVIK_LIBC_LEGACY

void __zavik_format_float(struct zavik_sink *out, const struct zavik_format_spec *spec, const void *argument) {
  (void)out;
  (void)spec;
  (void)argument;
}

#else

/* A long double's smallest value is 2^-16445 (64 significant bits): its expansion has
 * fewer than 11520 decimal digits, 1280 limbs of nine digits. */
enum { LIMB_BASE = 1000000000, LIMB_DIGITS = 9, MAX_LIMBS = 1300 };

/* The value N / 10^fraction_digits, N in base 10^9 limbs (least significant first). */
struct decimal {
  uint32_t limbs[MAX_LIMBS];
  int count;            /* limbs in use, at least 1 */
  int digits;           /* decimal digits of N (1 for zero) */
  int exponent;         /* the power of ten of N's first digit in the value */
};

/* A binary value: sign, significand and exponent (value = significand * 2^exponent). */
struct binary {
  int negative;
  int infinite;
  int not_a_number;
  uint64_t significand;
  int exponent;
};

static const uint32_t powers_of_ten[LIMB_DIGITS] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

static void decode_double(const unsigned char *bytes, struct binary *b) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  const int field = (int)((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((1ULL << 52) - 1);
  b->negative = (int)(bits >> 63);
  b->infinite = field == 0x7FF && fraction == 0;
  b->not_a_number = field == 0x7FF && fraction != 0;
  b->significand = field == 0 ? fraction : fraction | (1ULL << 52);
  b->exponent = (field == 0 ? 1 : field) - 1023 - 52;
}

static void decode_long_double(const unsigned char *bytes, struct binary *b) {
  uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | bytes[i];
  const unsigned top = (unsigned)bytes[8] | ((unsigned)bytes[9] << 8);
  const int field = (int)(top & 0x7FFF);
  b->negative = (int)(top >> 15);
  b->infinite = field == 0x7FFF && (significand << 1) == 0;
  b->not_a_number = field == 0x7FFF && (significand << 1) != 0;
  b->significand = significand;
  b->exponent = (field == 0 ? 1 : field) - 16383 - 63;
}

/* limb * factor + carry split into the new limb (*low) and the carry (returned): one mul
 * and one div, the quotient being below 2^32 for factor below 2^31. */
static uint32_t multiply_limb(uint32_t limb, uint32_t factor, uint32_t carry, uint32_t *low) {
  const uint64_t product = (uint64_t)limb * factor + carry;
  uint32_t quotient, remainder;
  __asm__("divl %4"
          : "=a"(quotient), "=d"(remainder)
          : "a"((uint32_t)product), "d"((uint32_t)(product >> 32)), "rm"((uint32_t)LIMB_BASE));
  *low = remainder;
  return quotient;
}

/* N = N * factor, factor below 2^31. */
static void multiply(struct decimal *d, uint32_t factor) {
  uint32_t carry = 0;
  for (int i = 0; i < d->count; ++i) carry = multiply_limb(d->limbs[i], factor, carry, &d->limbs[i]);
  while (carry != 0 && d->count < MAX_LIMBS) {
    d->limbs[d->count++] = carry % LIMB_BASE;
    carry /= LIMB_BASE;
  }
}

static void count_digits(struct decimal *d) {
  while (d->count > 1 && d->limbs[d->count - 1] == 0) --d->count;
  int top = 1;
  while (top < LIMB_DIGITS && d->limbs[d->count - 1] >= powers_of_ten[top]) ++top;
  d->digits = (d->count - 1) * LIMB_DIGITS + top;
}

/* The exact decimal expansion of significand * 2^exponent. */
static void expand(const struct binary *b, struct decimal *d) {
  uint64_t s = b->significand;
  d->count = 0;
  do {
    d->limbs[d->count++] = (uint32_t)(s % LIMB_BASE);
    s /= LIMB_BASE;
  } while (s != 0);
  int fraction_digits = 0;
  if (b->significand != 0) {
    int e = b->exponent;
    for (; e >= 29; e -= 29) multiply(d, 1U << 29);
    if (e > 0) multiply(d, 1U << e);
    /* significand / 2^k = significand * 5^k / 10^k */
    for (; e <= -13; e += 13) multiply(d, 1220703125U), fraction_digits += 13;
    for (; e < 0; ++e) multiply(d, 5), ++fraction_digits;
  }
  count_digits(d);
  d->exponent = d->digits - 1 - fraction_digits;
}

/* The digit of N at index i, 0 being the first (most significant); 0 outside N. */
static int digit_at(const struct decimal *d, int i) {
  if (i < 0 || i >= d->digits) return 0;
  const int from_end = d->digits - 1 - i;
  return (int)(d->limbs[from_end / LIMB_DIGITS] / powers_of_ten[from_end % LIMB_DIGITS] % 10);
}

static int any_digit_from(const struct decimal *d, int i) {
  for (; i < d->digits; ++i)
    if (digit_at(d, i) != 0) return 1;
  return 0;
}

/* The value rounded half to even to its digits before index `kept`: digit(i) answers for
 * i from -1 (a carry out of the first digit) to kept - 1. */
struct rounded {
  const struct decimal *d;
  int kept;
  int up;
  int last_changed;     /* with up: the index that grows by one; later ones become 0 */
};

static void round_at(const struct decimal *d, int kept, struct rounded *r) {
  r->d = d;
  r->kept = kept;
  r->up = 0;
  if (kept < 0 || kept >= d->digits) return;
  const int first_dropped = digit_at(d, kept);
  const int rest = any_digit_from(d, kept + 1);
  const int odd = digit_at(d, kept - 1) & 1;
  r->up = first_dropped > 5 || (first_dropped == 5 && (rest || odd));
  if (!r->up) return;
  int i = kept - 1;
  while (i >= 0 && digit_at(d, i) == 9) --i;
  r->last_changed = i;
}

static int rounded_digit(const struct rounded *r, int i) {
  if (i >= r->kept) return 0;
  if (!r->up) return digit_at(r->d, i);
  if (i < r->last_changed) return digit_at(r->d, i);
  return i == r->last_changed ? digit_at(r->d, i) + 1 : 0;
}

/* The power of ten of the rounded value's first digit. */
static int rounded_exponent(const struct rounded *r) { return r->d->exponent + (r->up && r->last_changed < 0); }

/* Fixed notation with `precision` fraction digits; strip: drop trailing fraction zeros. */
static void put_fixed(struct zavik_sink *out, const struct decimal *d, int precision, int alt, int strip) {
  struct rounded r;
  round_at(d, d->exponent + precision + 1, &r);
  const int top = rounded_exponent(&r);
  for (int x = top > 0 ? top : 0; x >= 0; --x) __zavik_sink_put(out, (char)('0' + rounded_digit(&r, d->exponent - x)));
  int last = -precision;
  if (strip)
    while (last < 0 && rounded_digit(&r, d->exponent - last) == 0) ++last;
  if (last < 0 || alt) __zavik_sink_put(out, '.');
  for (int x = -1; x >= last; --x) __zavik_sink_put(out, (char)('0' + rounded_digit(&r, d->exponent - x)));
}

static void put_exponent(struct zavik_sink *out, int exponent, char letter) {
  __zavik_sink_put(out, letter);
  __zavik_sink_put(out, exponent < 0 ? '-' : '+');
  const unsigned magnitude = exponent < 0 ? (unsigned)-exponent : (unsigned)exponent;
  char text[8];
  int n = 0;
  const int least = letter == 'p' || letter == 'P' ? 1 : 2;
  for (unsigned m = magnitude; m != 0 || n < least; m /= 10) text[n++] = (char)('0' + m % 10);
  while (n > 0) __zavik_sink_put(out, text[--n]);
}

/* Scientific notation with `precision` digits after the first. */
static void put_scientific(struct zavik_sink *out, const struct decimal *d, int precision, int alt, int strip,
                           char letter) {
  struct rounded r;
  round_at(d, precision + 1, &r);
  const int first = r.up && r.last_changed < 0 ? -1 : 0;
  __zavik_sink_put(out, (char)('0' + rounded_digit(&r, first)));
  int last = precision;
  if (strip)
    while (last > 0 && rounded_digit(&r, first + last) == 0) --last;
  if (last > 0 || alt) __zavik_sink_put(out, '.');
  for (int i = 1; i <= last; ++i) __zavik_sink_put(out, (char)('0' + rounded_digit(&r, first + i)));
  put_exponent(out, rounded_exponent(&r), letter);
}

/* %g: scientific when the exponent X after rounding to P digits is below -4 or >= P. */
static void put_general(struct zavik_sink *out, const struct decimal *d, int precision, int alt, char letter) {
  const int p = precision < 0 ? 6 : precision == 0 ? 1 : precision;
  struct rounded r;
  round_at(d, p, &r);
  const int x = d->digits == 1 && d->limbs[0] == 0 ? 0 : rounded_exponent(&r);
  if (x < p && x >= -4)
    put_fixed(out, d, p - 1 - x, alt, !alt);
  else
    put_scientific(out, d, p - 1, alt, !alt, letter);
}

/* %a: a leading hex digit (1 for a normal double, 0 for a subnormal one, the top four bits
 * of a long double's significand), the fraction's hex digits (all but trailing zeros, or
 * `precision` of them rounded half to even) and the binary exponent. */
static void put_hex(struct zavik_sink *out, const struct binary *b, int long_double, int precision, int alt,
                    int upper) {
  const char *const hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  uint64_t fraction;
  int lead, fraction_digits, exponent;
  if (long_double) {
    lead = (int)(b->significand >> 60);
    fraction = b->significand & ((1ULL << 60) - 1);
    fraction_digits = 15;
    exponent = b->exponent + 60;
  } else {
    lead = (int)(b->significand >> 52);
    fraction = (b->significand & ((1ULL << 52) - 1)) << 8;
    fraction_digits = 13;
    exponent = b->exponent + 52;
  }
  if (b->significand == 0) exponent = 0;
  if (precision >= 0 && precision < 15) {
    const int dropped = 4 * (15 - precision);
    const uint64_t rest = fraction & ((1ULL << dropped) - 1);
    const uint64_t half = 1ULL << (dropped - 1);
    fraction >>= dropped;
    if (rest > half || (rest == half && ((precision == 0 ? (uint64_t)lead : fraction) & 1))) ++fraction;
    if (fraction >> (4 * precision)) lead += 1, fraction &= (1ULL << (4 * precision)) - 1;
    fraction <<= dropped;
  }
  int shown = precision >= 0 ? precision : fraction_digits;
  if (precision < 0)
    while (shown > 0 && ((fraction >> (4 * (15 - shown))) & 0xF) == 0) --shown;
  __zavik_sink_put(out, '0');
  __zavik_sink_put(out, upper ? 'X' : 'x');
  __zavik_sink_put(out, hex[lead]);
  if (shown > 0 || alt) __zavik_sink_put(out, '.');
  for (int i = 0; i < shown; ++i) __zavik_sink_put(out, i < 15 ? hex[(fraction >> (4 * (14 - i))) & 0xF] : '0');
  put_exponent(out, exponent, upper ? 'P' : 'p');
}

static void put_body(struct zavik_sink *out, const struct zavik_format_spec *spec, const struct binary *b,
                     const struct decimal *d) {
  const int upper = spec->conversion >= 'A' && spec->conversion <= 'Z';
  if (b->infinite || b->not_a_number) {
    const char *text = b->infinite ? (upper ? "INF" : "inf") : (upper ? "NAN" : "nan");
    for (; *text != 0; ++text) __zavik_sink_put(out, *text);
    return;
  }
  const int alt = (spec->flags & ZAVIK_FLAG_ALT) != 0;
  const int precision = spec->precision;
  switch (spec->conversion) {
    case 'f': case 'F': put_fixed(out, d, precision < 0 ? 6 : precision, alt, 0); break;
    case 'a': case 'A': put_hex(out, b, spec->length == 'L', precision, alt, upper); break;
    case 'e': case 'E': put_scientific(out, d, precision < 0 ? 6 : precision, alt, 0, upper ? 'E' : 'e'); break;
    default: put_general(out, d, precision, alt, upper ? 'E' : 'e'); break;
  }
}

static char sign_of(const struct zavik_format_spec *spec, const struct binary *b) {
  if (b->negative) return '-';
  if (spec->flags & ZAVIK_FLAG_PLUS) return '+';
  if (spec->flags & ZAVIK_FLAG_SPACE) return ' ';
  return 0;
}

void __zavik_format_float(struct zavik_sink *out, const struct zavik_format_spec *spec, const void *argument) {
  struct binary b;
  if (spec->length == 'L')
    decode_long_double(argument, &b);
  else
    decode_double(argument, &b);
  struct decimal d;
  if (b.infinite || b.not_a_number) {
    d.count = 1, d.limbs[0] = 0, d.digits = 1, d.exponent = 0;
  } else {
    expand(&b, &d);
  }
  struct zavik_sink measure = {0, 0, 0, 0};
  put_body(&measure, spec, &b, &d);
  const char sign = sign_of(spec, &b);
  const int length = (int)measure.count + (sign != 0);
  const int padding = spec->width > length ? spec->width - length : 0;
  const int finite = !b.infinite && !b.not_a_number;
  if (!(spec->flags & ZAVIK_FLAG_LEFT) && !((spec->flags & ZAVIK_FLAG_ZERO) && finite))
    __zavik_sink_pad(out, ' ', padding);
  if (sign != 0) __zavik_sink_put(out, sign);
  if (!(spec->flags & ZAVIK_FLAG_LEFT) && (spec->flags & ZAVIK_FLAG_ZERO) && finite)
    __zavik_sink_pad(out, '0', padding);
  put_body(out, spec, &b, &d);
  if (spec->flags & ZAVIK_FLAG_LEFT) __zavik_sink_pad(out, ' ', padding);
}

#endif
