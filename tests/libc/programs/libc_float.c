/* The C library's floating point on a table of cases: printf's float conversions, strtod
 * and math.h; every line must be the same from the SDK's library in the player and from
 * the host's C library natively (gcc -m32). Transcendentals print with %.12g. */
#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "harness.h"

/* Each entry must hold exactly one conversion that takes a plain double, because printf_doubles
   passes one argument per format. An entry with a star or an L would read arguments that are not
   there. The bar after "%-12.3e" makes the trailing padding visible. */
static const char *const formats[] = {
  "%f", "%.0f", "%.1f", "%.3f", "%.20f", "%#.0f", "%e", "%.0e", "%.1e", "%.3e", "%#.0e", "%E",
  "%g", "%.0g", "%.1g", "%.3g", "%.17g", "%#g", "%G", "%12.4f", "%-12.3e|", "%+010.2f", "% g", "%015.3E",
  "%a", "%A", "%.0a", "%.3a", "%#.0a", "%20a",
};

/* Returns entry i and sets *more to whether another follows. With 27 entries, i = 26 returns minus
   infinity and clears it. There is no range check, so a caller must count up from 0 and stop once
   *more is 0. */
static double doubles(int i, int *more) {
  /* 9007199254740993 is 2^53 + 1, which no double holds, so the entry is the even neighbour
     9007199254740992. 999.9999 makes a carry run through all digits: "%.3f" gives 1000.000. 9.5 is
     a tie for "%.0e" and goes to the even side, 1e+01. */
  const double table[] = {0.0, -0.0, 1.0, 0.1, -0.1, 1e-300, 5e-324, DBL_MAX, 9007199254740993.0, 0.5, 1.5, 2.5,
                          0.25, 0.125, 0.375, 1e21, 123456.789, 999.9999, 9.5, 0.000123456, 1e-5, 1e100,
                          -2.5e-7, 99999.5, 100000.0, 1.0 / 0.0, -1.0 / 0.0};
  *more = i + 1 < (int)(sizeof table / sizeof table[0]);
  return table[i];
}

static void printf_doubles(void) {
  printf("[printf doubles]\n");
  int more = 1;
  /* The flag is tested after the body, so the entry that clears it is still printed. */
  for (int i = 0; more; ++i) {
    const double v = doubles(i, &more);
    printf("%d:", i);
    for (unsigned f = 0; f < sizeof formats / sizeof formats[0]; ++f) {
      printf(" ");
      printf(formats[f], v);
    }
    printf("\n");
  }
  const double nan_value = 0.0 / 0.0;
  /* The 0 flag does not apply to infinities and NaNs: the last conversion pads -inf to ten
     characters with spaces. */
  printf("|%f|%5.1e|%-6g|%F|%E|%G|%010f|\n", -nan_value, nan_value, -nan_value, 1.0 / 0.0, -1.0 / 0.0, nan_value,
         -1.0 / 0.0);
  /* The value is about 4.94e-324, so 323 zeros follow the point before the first of 77 significant
     digits. A conversion with a short digit buffer would fail here, or on the 309 integer digits
     of DBL_MAX below. */
  printf("|%.400f|\n", 5e-324);
  printf("|%f|\n", DBL_MAX);
  /* Each star takes an int, width before precision, ahead of the value: 3.14 is padded on the left
     to 10 and 2.718e+00 on the right to 12. */
  printf("|%*.*f|%-*.*e|\n", 10, 2, 3.14159, 12, 3, 2.71828);
}

static void printf_long_doubles(void) {
  printf("[printf long doubles]\n");
  /* 1e4000 exceeds the range of double and 2^64 - 1 needs all 64 mantissa bits of the x87 format,
     so narrowing to double anywhere would show as inf or as 18446744073709551616. */
  const long double table[] = {0.0L, -0.0L, 1.0L, 0.1L, 1.0L / 3.0L, 2.5L, 1e4000L, 1e-300L, 1e-310L,
                               18446744073709551615.0L, 1.0L / 0.0L};
  for (unsigned i = 0; i < sizeof table / sizeof table[0]; ++i)
    printf("%u: %Lf %.25Le %Lg %.21Lg %.0Lf %#.3LG %La\n", i, table[i], table[i], table[i], table[i], table[i], table[i],
           table[i]);
}

static void printf_ties(void) {
  printf("[printf ties]\n");
  /* Exact ties go to the even digit: with two decimals 0.125 gives 0.12 and 0.375 gives 0.38.
     2.675 and 1.005 only look like ties; their doubles lie just below, so they give 2.67 and 1.00. */
  const double ties[] = {0.5, 1.5, 2.5, 3.5, 0.125, 0.375, 0.625, 2.675, 1.005, 1234.5, 0.0625};
  for (unsigned i = 0; i < sizeof ties / sizeof ties[0]; ++i)
    for (int p = 0; p < 5; ++p) printf("%.*f %.*e %.*g%c", p, ties[i], p, ties[i], p, ties[i], p == 4 ? '\n' : ' ');
  char buffer[16];
  /* The whole text has 25 characters and that is what n must be, though the buffer keeps only the
     first 15, "3.2500000000|1.", and the terminator. */
  const int n = snprintf(buffer, sizeof buffer, "%.10f|%e", 3.25, 1e10);
  printf("snprintf %d |%s|\n", n, buffer);
}

/* Many entries sit beside a rounding boundary. 2.4703282292062327e-324 is just under half the
   smallest subnormal and gives 0, while the one ending in 8 gives 5e-324.
   1.00000005960464477539062500000000000001 is just above a float tie: strtof must round it up, but
   going through double would lose the tail and give 1. */
static const char *const numbers[] = {
  "0", "-0", "1", "0.1", "  +3.25xyz", "1e400", "-1e400", "1e-400", "4.9406564584124654e-324", "2.4703282292062327e-324",
  "2.4703282292062328e-324", "2.2250738585072011e-308", "1.7976931348623157e308", "1.7976931348623158e308",
  "1.7976931348623159e308", "9007199254740993", "9007199254740993.0000000000000000000000000001", "0x1.8p1", "0X.8P-3",
  "0x1p-1074", "0x1.fffffffffffff8p0", "0x", "0x.p1", ".", "-.5e", "5e+", "1e-5x", "inf", "-INFINITY", "infinit",
  "nan", "nan(123)", "NaN(", "abc", "", "000000000000000000000000.00000000000000000000123e+20", "123456789012345678901234567890",
  "0.30000000000000004", "1.00000005960464477539062500000000000001", "7.038531e-26", "0x1.fffffffffffffffffp0",
  "0x8000000000000000.8p0", "1e-4960",
};

static void conversions(void) {
  printf("[strtod]\n");
  for (unsigned i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
    const char *s = numbers[i];
    char *end_d, *end_f, *end_l;
    /* The library does not reset errno on success, so an earlier ERANGE would otherwise stick to
       this string. */
    errno = 0;
    const double d = strtod(s, &end_d);
    /* Taken before strtof and strtold, which can set errno for ranges of their own. */
    const int errno_d = errno != 0;
    const float f = strtof(s, &end_f);
    const long double l = strtold(s, &end_l);
    /* ERANGE counts only for a zero or infinite result, since C leaves it to the library whether a
       subnormal one reports it. The end offsets show how much was consumed: 7 for "  +3.25xyz", 1
       for "5e+" and "0x", 0 for "abc". */
    printf("%u: %.17g %a erange %d end %d | %.9g %d | %.21Lg %d\n", i, d, d, errno_d && (d == 0 || isinf(d)),
           (int)(end_d - s), (double)f, (int)(end_f - s), l, (int)(end_l - s));
  }
  printf("atof %.17g %.17g\n", atof("2.5e-3"), atof("-7"));
}

static void exact_functions(void) {
  printf("[exact math]\n");
  /* 0.49999999999999994 and 4503599627370497 catch a round made as floor(v + 0.5): in double the
     sums round to 1 and 4503599627370498, where the answers are 0 and the number itself. */
  const double values[] = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.49999999999999994, 2.0, 3.7, -3.7, 1e300,
                           5e-324, 4503599627370497.0, 123456.789, 1.0 / 0.0, -1.0 / 0.0};
  for (unsigned i = 0; i < sizeof values / sizeof values[0]; ++i) {
    const double v = values[i];
    int e;
    double whole;
    /* frexp and modf write through pointers, so they run before the printf: the order in which
       arguments are evaluated is unspecified. 3.7 splits into 0.925 and exponent 2. */
    const double m = frexp(v, &e);
    const double fraction = modf(v, &whole);
    /* Scaling by 2^-1074 leaves only whole units of the smallest subnormal, so ldexp must round
       ties to even: 0.5 gives 0 units, 1.5 and 2.5 both give 2. */
    printf("%u: sqrt %a floor %a ceil %a round %a trunc %a fabs %a frexp %a %d modf %a %a ldexp %a %a\n", i,
           sqrt(fabs(v)), floor(v), ceil(v), round(v), trunc(v), fabs(v), m, e, fraction, whole, ldexp(v, -1074),
           ldexp(v, 3));
    printf("   fmod %a %a %a sqrtf %a floorf %a roundf %a\n", fmod(v, 0.75), fmod(v, -1e-300), fmod(7.5, v),
           (double)sqrtf((float)fabs(v)), (double)floorf((float)v), (double)roundf((float)v));
  }
  /* isnan and signbit promise only some nonzero value for true, hence the comparison with 0 before
     printing. */
  printf("sqrt 2 %.17g sqrt -1 nan %d\n", sqrt(2.0), isnan(sqrt(-1.0)) != 0);
  printf("classify %d %d %d %d %d signbit %d %d\n", fpclassify(0.0), fpclassify(1.0), fpclassify(5e-324),
         fpclassify(HUGE_VAL), fpclassify(NAN), signbit(-0.0) != 0, signbit(INFINITY) != 0);
}

static void transcendental_functions(void) {
  printf("[transcendental math]\n");
  const double values[] = {0.0, 0.5, 1.0, -1.0, 2.0, 3.14159, -10.0, 100.0, 1e-10, 0.75};
  for (unsigned i = 0; i < sizeof values / sizeof values[0]; ++i) {
    const double v = values[i];
    /* The arguments are bent into each function's domain: fabs(v) + 1 keeps the logarithms finite,
       and v / 100 keeps asin and acos within -1 to 1, reaching the edge at v = 100. */
    printf("%u: %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g\n", i,
           sin(v), cos(v), tan(v), atan(v), atan2(v, -2.0), exp(v), exp2(v), log(fabs(v) + 1), log2(fabs(v) + 1),
           log10(fabs(v) + 1), pow(fabs(v), 1.5), pow(v, 3.0), hypot(v, 3.0), asin(v / 100), acos(v / 100));
    printf("   %.6g %.6g %.6g %.6g\n", (double)sinf((float)v), (double)expf((float)v), (double)powf(2.0f, (float)v),
           (double)log10f((float)fabs(v) + 1));
  }
  printf("pow %g %g %g %g %g %g\n", pow(-2.0, 3.0), pow(-8.0, 1.0 / 3), pow(0.0, -1.0), pow(2.0, 1e6),
         pow(2.0, -1e6), pow(-1.0, 1.0 / 0.0));
  /* Only a NaN differs from itself, so the last value prints 1 without showing the NaN's sign. */
  printf("exp %g %g log %g %g\n", exp(1000.0), exp(-1000.0), log(0.0), log(-1.0) != log(-1.0) ? 1.0 : 0.0);
}

/* Every bit of sin, cos, tan and pow where 80 bits rounded to double, or the x87's own
 * 66-bit pi, would be wrong: next to multiples of pi, large arguments, and powers whose
 * exponent y log2 x is large. (The GNU C library's 32-bit pow is an ulp off for some such
 * powers, 10^-307 and 0.999^-700000 among them, and its cos and tan of 6381956970095103 *
 * 2^797, the double nearest a multiple of pi/2, by 8 and 14 ulps; those are not compared
 * here.) */
static void rounded_right(void) {
  printf("[rounded right]\n");
  /* sin(M_PI) is about 1.22e-16, the error of M_PI itself, so reduction needs many more bits of pi
     than a double holds. The last three angles lie beyond 2^63, where the x87 instructions no
     longer reduce their operand. */
  const double angles[] = {M_PI, 2 * M_PI, M_PI_2, 3 * M_PI_2, 1e6, -1e6, 12345.678, 1e9, 6e9, 355.0, 103993.0,
                           0x1.921fb54442d18p+3, 1e-9, 0.7853981633974483, 2.5e-300, 1e10, -3.5e15,
                           1e22, 0x1p1000, -1.7e308};
  for (unsigned i = 0; i < sizeof angles / sizeof angles[0]; ++i) {
    const double x = angles[i];
    printf("%.17g: sin %a cos %a tan %a\n", x, sin(x), cos(x), tan(x));
  }
  /* For 10^308, y log2 x is about 1023.15; its integer part takes 10 of 80-bit arithmetic's 64
     mantissa bits and leaves 54 for the fraction, hardly more than the result's 53. */
  const double bases[][2] = {{10, 308},       {10, -306},  {2, 0.5},     {1.0000001, 1e9},  {0.999, -70000},
                             {3, 600.25},     {7.5, -300}, {1e-5, 61.5}, {1.5, 1748.125},   {123.456, 1.0 / 3},
                             {-2, 1023},      {-3, -5},    {0.5, 1074},  {2, -1074},        {9, 0.5}};
  for (unsigned i = 0; i < sizeof bases / sizeof bases[0]; ++i) {
    const double x = bases[i][0], y = bases[i][1];
    printf("pow(%.17g, %.17g) %a\n", x, y, pow(x, y));
  }
}

int main(void) {
  harness_begin();
  printf_doubles();
  printf_long_doubles();
  printf_ties();
  conversions();
  exact_functions();
  transcendental_functions();
  rounded_right();
  /* A run that dies in some section lacks this line, so a truncated output cannot pass for a full
     one. */
  printf("[end]\n");
  return 0;
}
