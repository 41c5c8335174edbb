/* What the C library answers where a program has no host to ask: no clock, nothing to
 * read on stdin, no files; and a signal left to its default ends the program with status
 * 128 + its number (15: 143). */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

int main(void) {
  time_t stored = 0;
  const time_t now = time(&stored);
  printf("time %lld stored %lld clock %ld\n", (long long)now, (long long)stored, (long)clock());
  const int c = getchar();
  printf("getchar %d eof %d error %d\n", c, feof(stdin) != 0, ferror(stdin) != 0);
  char line[8];
  printf("fgets %s\n", fgets(line, sizeof line, stdin) == NULL ? "NULL" : "line");
  clearerr(stdin);
  errno = 0;
  const int put = fputc('x', stdin);
  printf("fputc(stdin) %d error %d errno %s\n", put, ferror(stdin) != 0, strerror(errno));
  errno = 0;
  FILE *f = fopen("notes.txt", "a");
  printf("fopen a %s errno %s\n", f == NULL ? "NULL" : "opened", strerror(errno));
  printf("freopen stdout w %s\n", freopen(NULL, "w", stdout) == stdout ? "same" : "other");
  printf("freopen stdout r %s\n", freopen(NULL, "r", stdout) == NULL ? "NULL" : "stream");
  printf("freopen file %s\n", freopen("notes.txt", "r", stdin) == NULL ? "NULL" : "stream");
  printf("fclose %d\n", fclose(stdin));
  raise(SIGTERM);
  printf("not reached\n");
  return 0;
}
