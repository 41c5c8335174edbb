/* The C library on a table of cases: every line it prints must be the same from the SDK's
 * library in the player and from the host's C library natively (gcc -m32). */
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <setjmp.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "harness.h"

/* Runs the C library through sections of calls and prints what each returns; it holds no expected
   values, since the same program's native output is the reference. Each section opens with a
   heading in brackets, so the first differing line is easy to place. The sections run in the fixed
   order of main and share library state such as errno, the flags of the streams and the signal
   handlers, so they reset what they touch where it matters. Pointers are mostly shown as offsets
   or as NULL tests, because addresses differ between the two programs. */
static void printf_integers(void) {
  printf("[printf integers]\n");
  printf("|%d|%i|%u|%x|%X|%o|\n", 0, -1, 4000000000u, 0xBEEFu, 0xBEEFu, 8u);
  printf("|%d|%d|\n", INT_MIN, INT_MAX);
  /* The flags in turn give "   42", "42   ", "00042", "+42" and " 42"; a negative number keeps its
     minus sign in place of the plus or the blank. */
  printf("|%5d|%-5d|%05d|%+d|% d|%+d|% d|\n", 42, 42, 42, 42, 42, -42, -42);
  /* A zero with precision 0 prints no digit at all, except that # with octal still asks for one 0.
     A precision also switches the 0 flag off, so %08.3d of 5 is "     005". */
  printf("|%.3d|%.0d|%.0x|%#.0o|%5.3d|%-8.4x|%08.3d|\n", 7, 0, 0u, 0u, -7, 0xABu, 5);
  /* A zero gets no 0x prefix, and in %#010x the prefix counts towards the width: 255 gives
     0x000000ff. */
  printf("|%#x|%#X|%#o|%#x|%#o|%#010x|\n", 255u, 255u, 8u, 0u, 0u, 255u);
  /* The arguments arrive as int and are cut to the named type: 200 prints as -56, 511 as 255,
     40000 as -25536, 70000 as 4464 and 0x12345 as 2345. */
  printf("|%hhd|%hhu|%hd|%hu|%hx|\n", 200, 511, 40000, 70000, 0x12345);
  printf("|%ld|%lu|%lx|\n", -123456789L, 3000000000UL, 0xDEADBEEFUL);
  printf("|%lld|%llu|%llx|%llX|%llo|\n", LLONG_MIN, ULLONG_MAX, 0x123456789ABCDEFULL, 0xFEDCBA987654321ULL,
         01234567012345670123ULL);
  /* The last item asks for 25 digits, more than the 20 of the largest 64-bit number, so the zeros
     must not depend on a buffer sized for the digits alone. */
  printf("|%lld|%lld|%20lld|%-20lld|%+.25lld|\n", LLONG_MAX, -1LL, 9876543210LL, -9876543210LL, 77LL);
  printf("|%jd|%ju|%zu|%zd|%td|\n", (intmax_t)-5, (uintmax_t)5, (size_t)123, (ptrdiff_t)-9, (ptrdiff_t)17);
  /* A negative width from an argument means left-justified, so -6 with 3 gives "3     "; a
     negative precision counts as none given, so the last item is a plain 6. */
  printf("|%*d|%-*d|%*d|%.*d|%.*d|\n", 6, 1, 6, 2, -6, 3, 4, 5, -2, 6);
}

static void printf_text(void) {
  printf("[printf text]\n");
  printf("|%s|%10s|%-10s|%.2s|%8.3s|%-8.3s|\n", "abc", "abc", "abc", "abc", "abcdef", "abcdef");
  printf("|%c|%3c|%-3c|%%|\n", 'x', 'y', 'z');
  /* C leaves a NULL string open, and glibc is the model here: it prints (null), but prints nothing
     when the precision is too short for the whole word. */
  printf("|%s|%.3s|%8s|\n", (char *)NULL, (char *)NULL, (char *)NULL);
  printf("|%p|%10p|\n", (void *)NULL, (void *)NULL);
  int n1 = 0, n2 = 0;
  /* Each %n stores the number of characters written so far, so n1 becomes 2 after "ab" and n2
     becomes 6 after "cdef". */
  printf("ab%ncdef%n|\n", &n1, &n2);
  printf("|%d %d|\n", n1, n2);
}

static void snprintf_bounds(void) {
  printf("[snprintf]\n");
  char buffer[8];
  static const size_t sizes[] = {0, 1, 4, 8};
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    /* The filler makes a missing terminator visible, as # characters would then show up in the
       printed part. */
    memset(buffer, '#', sizeof buffer);
    /* The full text value-12345 has 11 characters, and 11 is returned for each size. Size 4 leaves
       "val" and size 8 leaves "value-1", one place being kept for the terminator; size 0 writes
       nothing, so an empty string is printed for it. */
    const int n = snprintf(buffer, sizes[i], "%s-%d", "value", 12345);
    printf("size %u: returns %d, buffer \"%.*s\"\n", (unsigned)sizes[i], n, (int)sizes[i], sizes[i] ? buffer : "");
  }
  char big[64];
  const int n = sprintf(big, "%08x|%-6s|%c", 0x1234u, "ok", '!');
  printf("sprintf %d \"%s\"\n", n, big);
}

struct strtol_case {
  const char *text;
  int base;
};

/* The texts lie at and just past the limits of 32 and 64 bits, or stop early. With base 0, "08" is
   octal and ends before the 8, and "0xg" yields the 0 alone; "-" and the blank texts have no
   digits, so end stays at offset 0. "zz" in base 36 is 35 * 36 + 35 = 1295. */
static const struct strtol_case strtol_cases[] = {
    {"0", 10}, {"  42xyz", 10}, {"-17", 10}, {"+8", 10}, {"2147483647", 10}, {"2147483648", 10},
    {"-2147483648", 10}, {"-2147483649", 10}, {"4294967295", 10}, {"4294967296", 10}, {"-1", 10},
    {"0x1F", 16}, {"0x1F", 0}, {"0X", 16}, {"0xg", 0}, {"017", 0}, {"08", 0}, {"zz", 36}, {"101", 2},
    {"  \t\n-0x80000000", 0}, {"", 10}, {"   ", 10}, {"-", 10}, {"9223372036854775807", 10},
    {"9223372036854775808", 10}, {"-9223372036854775808", 10}, {"-9223372036854775809", 10},
    {"18446744073709551615", 10}, {"18446744073709551616", 10}, {"99999999999999999999999", 10},
    {"ffffffffffffffff", 16}, {"-ffffffffffffffff", 16}, {"777", 8}, {"123", 4},
};

static void strtol_family(void) {
  printf("[strto*]\n");
  for (size_t i = 0; i < sizeof strtol_cases / sizeof strtol_cases[0]; ++i) {
    const struct strtol_case *c = &strtol_cases[i];
    char *end;
    /* Cleared before each call, because these functions set errno on a failure and leave it as it
       was on success. */
    errno = 0;
    /* With a 32-bit long, 2147483648 is held at 2147483647 with a range error, while strtoul below
       takes it as it is. errno is printed as a number, so the guest's numbers must equal the
       host's. */
    const long l = strtol(c->text, &end, c->base);
    printf("strtol(\"%s\", %d) = %ld end %d errno %d\n", c->text, c->base, l, (int)(end - c->text), errno);
    errno = 0;
    const unsigned long ul = strtoul(c->text, &end, c->base);
    printf("strtoul = %lu end %d errno %d\n", ul, (int)(end - c->text), errno);
    errno = 0;
    const long long ll = strtoll(c->text, &end, c->base);
    printf("strtoll = %lld end %d errno %d\n", ll, (int)(end - c->text), errno);
    errno = 0;
    const unsigned long long ull = strtoull(c->text, &end, c->base);
    printf("strtoull = %llu end %d errno %d\n", ull, (int)(end - c->text), errno);
  }
  printf("atoi %d %d %ld %lld\n", atoi("  -123abc"), atoi("x"), atol("99999"), atoll("-5000000000"));
}

static int compare_ints(const void *a, const void *b) {
  const int x = *(const int *)a, y = *(const int *)b;
  /* Two comparisons give -1, 0 or 1; a plain x - y could overflow for values far apart. */
  return (x > y) - (x < y);
}

/* Six bytes of name and two of key make an element of 8 bytes, so qsort also has to move something
   larger than an int. The longest name used, apple, fills its array with the terminator. */
struct record {
  char name[6];
  short key;
};

static int compare_records(const void *a, const void *b) {
  const struct record *x = a, *y = b;
  const int c = strcmp(x->name, y->name);
  /* The key decides between equal names. No two records agree in both, so the order does not
     depend on how qsort treats ties: apple/2, apple/9, fig/0, fig/1, kiwi/5, pear/3. */
  return c != 0 ? c : x->key - y->key;
}

static void sorting(void) {
  printf("[qsort bsearch]\n");
  static int values[200];
  unsigned seed = 12345;
  for (int i = 0; i < 200; ++i) {
    /* A generator of its own keeps the input independent of the library's rand. The unsigned
       arithmetic wraps by definition, so both programs sort the same numbers, which lie between
       -500 and 499. */
    seed = seed * 1103515245u + 12345u;
    values[i] = (int)(seed >> 16) % 1000 - 500;
  }
  qsort(values, 200, sizeof values[0], compare_ints);
  int sorted = 1;
  for (int i = 1; i < 200; ++i) sorted &= values[i - 1] <= values[i];
  printf("sorted %d first %d last %d middle %d\n", sorted, values[0], values[199], values[100]);
  static const int sizes[] = {0, 1, 2, 3, 9, 17};
  for (size_t s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
    int small[17];
    /* The values repeat after five, so the longer arrays hold duplicates: nine elements are 0 2 4
       1 3 0 2 4 1 and sort to 0 0 1 1 2 2 3 4 4. */
    for (int i = 0; i < sizes[s]; ++i) small[i] = (i * 7) % 5;
    qsort(small, (size_t)sizes[s], sizeof small[0], compare_ints);
    printf("n=%d:", sizes[s]);
    for (int i = 0; i < sizes[s]; ++i) printf(" %d", small[i]);
    printf("\n");
  }
  struct record records[] = {{"pear", 3}, {"apple", 9}, {"fig", 1}, {"apple", 2}, {"kiwi", 5}, {"fig", 0}};
  qsort(records, 6, sizeof records[0], compare_records);
  for (int i = 0; i < 6; ++i) printf("%s/%d ", records[i].name, records[i].key);
  printf("\n");
  static const int keys[] = {-500, 0, 17, 499, 1000};
  for (size_t k = 0; k < sizeof keys / sizeof keys[0]; ++k) {
    const int *hit = bsearch(&keys[k], values, 200, sizeof values[0], compare_ints);
    /* The position is not printed: among equal values bsearch may return any of them. The key 1000
       lies outside the range of the values and cannot be found. */
    printf("bsearch %d: %s\n", keys[k], hit != NULL && *hit == keys[k] ? "found" : "none");
  }
}

/* Allocations of many sizes, freed in an interleaved order, and realloc chains: every
 * block must keep its contents. */
static void allocation(void) {
  printf("[malloc]\n");
  enum { BLOCKS = 64 };
  unsigned char *blocks[BLOCKS];
  size_t sizes[BLOCKS];
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < BLOCKS; ++i) {
      /* Sizes run from 1 to 300 and shift with the round; i = 10 in round 0 gives 370 % 300 + 1 =
         71. */
      sizes[i] = (size_t)((i * 37 + round * 11) % 300 + 1);
      blocks[i] = malloc(sizes[i]);
      if (blocks[i] == NULL) {
        printf("malloc failed\n");
        return;
      }
      memset(blocks[i], i + round, sizes[i]);
    }
    /* Freeing every second block leaves holes between live ones, still dirty from the pattern, so
       the calloc below has to clear what it hands out again. */
    for (int i = 0; i < BLOCKS; i += 2) free(blocks[i]);
    for (int i = 0; i < BLOCKS; i += 2) {
      blocks[i] = calloc(sizes[i], 1);
      for (size_t b = 0; b < sizes[i]; ++b)
        if (blocks[i][b] != 0) printf("calloc not zero\n");
      memset(blocks[i], i + round, sizes[i]);
    }
    int intact = 1;
    /* The odd blocks show that the frees and callocs around them left them alone, the even ones
       that their new memory overlaps nothing. */
    for (int i = 0; i < BLOCKS; ++i)
      for (size_t b = 0; b < sizes[i]; ++b) intact &= blocks[i][b] == (unsigned char)(i + round);
    for (int i = BLOCKS - 1; i >= 0; --i) free(blocks[i]);
    printf("round %d intact %d\n", round, intact);
  }
  char *text = NULL;
  size_t length = 0;
  for (int i = 0; i < 50; ++i) {
    /* Each step adds three digits and needs a fourth byte for the terminator, which the next step
       overwrites. After 50 steps the length is 150 and the text ends in 048049. */
    text = realloc(text, length + 4);
    length += (size_t)sprintf(text + length, "%03d", i);
  }
  printf("realloc chain %u %.12s...%s\n", (unsigned)length, text, text + length - 6);
  free(text);
  /* volatile hides the size from the compiler, which might otherwise judge the call, or drop it,
     at build time. */
  volatile size_t huge_size = (size_t)-16;
  void *huge = malloc(huge_size);
  printf("huge %s errno %d\n", huge == NULL ? "NULL" : "block", errno);
  /* The product is 2 to the 40th, which wraps to 0 in 32 bits; a calloc that does not check the
     multiplication would return a tiny block here. */
  volatile size_t mebibyte = (size_t)1 << 20;
  printf("calloc overflow %s\n", calloc(mebibyte, mebibyte) == NULL ? "NULL" : "block");
  printf("realloc to 0 %s\n", realloc(malloc(10), 0) == NULL ? "NULL" : "block");
  free(NULL);
}

static jmp_buf jump;
static int depth_reached;

static void descend(int depth) {
  depth_reached = depth;
  /* Leaves five nested calls at once and makes setjmp in jumps return 50. That is allowed because
     jumps itself has not returned yet. */
  if (depth == 5) longjmp(jump, depth * 10);
  if (depth < 100) descend(depth + 1);
}

static void jumps(void) {
  printf("[setjmp longjmp]\n");
  /* volatile is needed because a plain local changed between setjmp and longjmp has no certain
     value afterwards. It counts both returns of setjmp, so 2 is printed. */
  volatile int passes = 0;
  const int value = setjmp(jump);
  ++passes;
  if (value == 0) descend(1);
  printf("value %d passes %d depth %d\n", value, passes, depth_reached);
  volatile int zero_pass = 0;
  /* A longjmp with 0 must arrive as 1; if 0 came through, the condition would hold again and the
     program would loop here for good. */
  if (setjmp(jump) == 0) longjmp(jump, 0);
  else zero_pass = 1;
  printf("longjmp 0 returns 1: %d\n", zero_pass);
}

static void strings(void) {
  printf("[string]\n");
  char buffer[40];
  strcpy(buffer, "hello");
  strcat(buffer, ", world");
  static const char marks[] = "!!!???";
  strncat(buffer, marks, 3);
  printf("%s len %u nlen %u %u\n", buffer, (unsigned)strlen(buffer), (unsigned)strnlen(buffer, 4),
         (unsigned)strnlen(buffer, sizeof buffer));
  /* Only the signs are printed, as C does not fix the size of a strcmp result. The \xff case needs
     the bytes compared as unsigned; as signed char it would sort below "a". */
  printf("cmp %d %d %d %d\n", strcmp("abc", "abd") < 0, strcmp("b", "a") > 0, strcmp("same", "same"),
         strcmp("\xff", "a") > 0);
  printf("ncmp %d %d %d\n", strncmp("abcdef", "abcxyz", 3), strncmp("abc", "abd", 3) < 0, strncmp("a", "b", 0));
  printf("chr %s|%s|%d|%s\n", strchr("banana", 'n'), strrchr("banana", 'a'), strchr("banana", 'z') == NULL,
         strchr("end", 0) != NULL ? "nul" : "none");
  printf("str %s|%d|%s\n", strstr("needle in haystack", "hay"), strstr("abc", "abd") == NULL, strstr("abc", ""));
  printf("spn %u %u %s\n", (unsigned)strspn("aabbcx", "abc"), (unsigned)strcspn("hello, you", ",;"),
         strpbrk("key=value", "=:"));
  char fill[12];
  /* The array starts without set values, so zeros at 2 and 11 show that strncpy filled the rest. */
  strncpy(fill, "ab", sizeof fill);
  printf("strncpy pads %d %d\n", fill[2] == 0, fill[11] == 0);
  /* An array and not a pointer to a literal, because strtok writes terminators into the text.
     Neighbouring separators count as one, so there is no empty token between two and three. */
  char tokens[] = "  one, two,,three ;four  ";
  for (char *t = strtok(tokens, " ,;"); t != NULL; t = strtok(NULL, " ,;")) printf("<%s>", t);
  printf("\n");
  unsigned char bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = (unsigned char)i;
  /* Both moves overlap, the first upwards and the second downwards, so a copy in one fixed
     direction spoils one of them. The result is 2 3 4 5 6 7 3 4 5 6 7 8 9 13 14 15. */
  memmove(bytes + 3, bytes, 10);
  memmove(bytes, bytes + 5, 6);
  for (int i = 0; i < 16; ++i) printf("%d ", bytes[i]);
  printf("\nmemcmp %d %d memchr %d\n", memcmp("abc", "abd", 3) < 0, memcmp("abc", "abc", 3),
         (int)((const char *)memchr("find-me", '-', 7) - "find-me"));
  char *copy = strdup("duplicate");
  printf("strdup %s\n", copy);
  free(copy);
  static const int errors[] = {0, ENOENT, ENOMEM, EINVAL, ERANGE, EDOM};
  for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i) printf("strerror(%d) %s\n", errors[i], strerror(errors[i]));
}

static void characters(void) {
  printf("[ctype]\n");
  static int (*const classes[])(int) = {isalnum, isalpha, isblank, iscntrl, isdigit, isgraph,
                                        islower, isprint, ispunct, isspace, isupper, isxdigit};
  for (size_t k = 0; k < sizeof classes / sizeof classes[0]; ++k) {
    unsigned sum = 0, count = 0;
    /* Starts at -1, which is EOF and the one negative value these functions accept, and stops
       before 128, where the answer would hang on the locale. */
    for (int c = -1; c < 128; ++c)
      if (classes[k](c)) {
        /* The weighted sum tells apart classes of equal size with different members. For isdigit
           the ten digits give (49 + ... + 58) * 31 = 16585. EOF would add 0 here, and only the
           count would show it. */
        sum += (unsigned)(c + 1) * 31u;
        ++count;
      }
    printf("class %u: %u members, sum %u\n", (unsigned)k, count, sum);
  }
  printf("%c%c%c%c %d\n", toupper('a'), tolower('Q'), toupper('5'), tolower('z'), toupper(-1));
}

static void arithmetic(void) {
  printf("[stdlib arithmetic rand]\n");
  /* Division cuts towards zero and the remainder takes the sign of the dividend: -17 by 5 is -3
     and -2, while 17 by -5 is -3 and 2. */
  const div_t d = div(-17, 5);
  const ldiv_t ld = ldiv(17L, -5L);
  const lldiv_t lld = lldiv(-10000000000LL, 3LL);
  printf("div %d %d ldiv %ld %ld lldiv %lld %lld\n", d.quot, d.rem, ld.quot, ld.rem, lld.quot, lld.rem);
  printf("abs %d %ld %lld\n", abs(-5), labs(7L), llabs(-8000000000LL));
  /* 64-bit division, which gcc leaves to a library call: divisors below and above 2^32. */
  static const unsigned long long dividends[] = {0, 1, 99, 0xFFFFFFFFull, 0x100000000ull, 0x123456789ABCDEFull,
                                                 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull};
  static const unsigned long long divisors[] = {1, 3, 10, 0xFFFFFFFFull, 0x100000000ull, 0x100000001ull,
                                                0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull};
  for (size_t i = 0; i < sizeof dividends / sizeof dividends[0]; ++i) {
    for (size_t j = 0; j < sizeof divisors / sizeof divisors[0]; ++j) {
      /* volatile makes the program divide at run time; with the constants in sight the compiler
         could work the results out itself. */
      volatile unsigned long long n = dividends[i], d = divisors[j];
      volatile long long sn = (long long)n, sd = (long long)d;
      /* The one signed pair whose quotient does not fit, LLONG_MIN by -1, is printed as 0, since
         dividing it is undefined and traps on x86. No divisor in the table is 0. */
      printf("%llx/%llx: %llx %llx, %lld %lld\n", n, d, n / d, n % d, sd != -1 || sn != LLONG_MIN ? sn / sd : 0,
             sd != -1 || sn != LLONG_MIN ? sn % sd : 0);
    }
  }
  /* C does not fix the sequence, so equal lines mean that the guest's generator follows the host
     library's for the same seed. */
  srand(1);
  printf("rand after srand(1):");
  for (int i = 0; i < 5; ++i) printf(" %d", rand());
  srand(2026);
  printf("\nrand after srand(2026):");
  for (int i = 0; i < 5; ++i) printf(" %d", rand());
  printf("\ngetenv %s\n", getenv("ZAVIK_TEST_NO_SUCH_VARIABLE") == NULL ? "NULL" : "set");
}

static void streams(void) {
  printf("[stdio]\n");
  puts("puts line");
  fputs("fputs ", stdout);
  fputc('c', stdout);
  putchar('\n');
  fprintf(stdout, "fprintf %s\n", "stdout");
  fwrite("fwrite\n", 1, 7, stdout);
  fflush(stdout);
}

/* What the streams do when read, pushed back or opened, where no file is read. Each call
 * is a statement of its own: the order of a call's arguments is not C's to fix. */
static void stream_states(void) {
  printf("[stdio states]\n");
  errno = 0;
  const int c = fgetc(stdout);
  /* Saved at once, because the calls that follow may change errno. */
  const int error = errno;
  printf("fgetc(stdout) %d error %d eof %d errno %s\n", c, ferror(stdout) != 0, feof(stdout) != 0, strerror(error));
  clearerr(stdout);
  printf("after clearerr %d\n", ferror(stdout) != 0);
  char buffer[8];
  const size_t got = fread(buffer, 1, sizeof buffer, stdout);
  printf("fread(stdout) %u error %d\n", (unsigned)got, ferror(stdout) != 0);
  /* The error flag stays set until it is cleared, so without this it would still be up in later
     checks of stdout. */
  clearerr(stdout);
  /* The pushed character is what getc returns below, so nothing is read from the real standard
     input. Pushing EOF fails and leaves the x in place. */
  const int pushed = ungetc('x', stdin);
  const int pushed_eof = ungetc(EOF, stdin);
  const int read_back = getc(stdin);
  printf("ungetc %d %d, then getc %c, eof %d\n", pushed, pushed_eof, read_back, feof(stdin) != 0);
  /* The first three modes are valid and fail on the folder that does not exist; "z" and the empty
     mode are no modes at all and have a reason of their own. */
  static const char *const modes[] = {"r", "rb", "r+", "z", ""};
  for (unsigned i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
    errno = 0;
    const FILE *f = fopen("/zavik-no-such-folder/file.txt", modes[i]);
    const int open_error = errno;
    printf("fopen \"%s\" %s errno %s\n", modes[i], f == NULL ? "NULL" : "opened", strerror(open_error));
  }
  /* errno is left out here because guest and host may give different reasons: for the writing mode
     "a" the NoHost test expects a read-only file system. */
  printf("fopen wb %s\n", fopen("/zavik-no-such-folder/file.txt", "wb") == NULL ? "NULL" : "opened");
  const size_t none = fwrite("x", 0, 5, stdout);
  printf("fwrite of nothing %u\n", (unsigned)none);
}

static void locale_and_time(void) {
  printf("[locale, time]\n");
  /* One call for each printf, since setlocale may reuse the memory of the string it returned
     before. */
  printf("setlocale %s", setlocale(LC_ALL, NULL));
  printf(" %s", setlocale(LC_ALL, "C"));
  printf(" %s", setlocale(LC_NUMERIC, "POSIX"));
  printf(" %s\n", setlocale(LC_ALL, "zavik_NOWHERE") == NULL ? "NULL" : "set");
  const struct lconv *c = localeconv();
  /* In the C locale CHAR_MAX stands for a value that is not available, so the three numbers are
     printed as comparisons with it. */
  printf("localeconv '%s' '%s' '%s' '%s' %d %d %d\n", c->decimal_point, c->thousands_sep, c->grouping,
         c->currency_symbol, c->int_frac_digits == CHAR_MAX, c->p_sign_posn == CHAR_MAX, c->frac_digits == CHAR_MAX);
  printf("difftime %.1f %.1f CLOCKS_PER_SEC %ld\n", difftime(100, 58), difftime(-5, 20), (long)CLOCKS_PER_SEC);
}

static volatile sig_atomic_t signals_caught;

/* Adds the signal's number instead of counting, so the sum also shows that the right number was
   passed: two SIGINTs of 2 make 4. */
static void on_signal(int sig) { signals_caught += sig; }

static void signals(void) {
  printf("[signal]\n");
  printf("signal previous %s\n", signal(SIGINT, on_signal) == SIG_DFL ? "SIG_DFL" : "other");
  const int first = raise(SIGINT);
  /* Comes back only if the handler is still installed after the first signal; had it been reset to
     the default, the program would end here. */
  const int second = raise(SIGINT);
  printf("raise %d %d caught %d\n", first, second, (int)signals_caught);
  printf("signal previous %s\n", signal(SIGINT, SIG_IGN) == on_signal ? "on_signal" : "other");
  const int ignored = raise(SIGINT);
  /* The sum has to stay as it was, since an ignored signal reaches no handler. */
  printf("ignored: raise %d caught %d\n", ignored, (int)signals_caught);
  errno = 0;
  const int refused = signal(0, on_signal) == SIG_ERR;
  printf("signal(0) refused %d errno %s\n", refused, strerror(errno));
  signal(SIGINT, SIG_DFL);
}

static void exit_first(void) { printf("atexit: given first, runs last\n"); }
static void exit_second(void) { printf("atexit: given second, runs first\n"); }

int main(void) {
  harness_begin();
  /* The two functions print after [end], when main returns, in the reverse of the order in which
     they are given here. */
  atexit(exit_first);
  atexit(exit_second);
  printf_integers();
  printf_text();
  snprintf_bounds();
  strtol_family();
  sorting();
  allocation();
  jumps();
  strings();
  characters();
  arithmetic();
  streams();
  stream_states();
  locale_and_time();
  signals();
  printf("[end]\n");
  return 0;
}
