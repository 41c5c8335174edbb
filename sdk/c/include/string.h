/* string.h: the C library of the ZAVIK SDK. */
#ifndef _ZAVIK_STRING_H
#define _ZAVIK_STRING_H

#include <stddef.h>

/* Declares the memory-block and string functions; restrict marks the caller's promise that source
   and destination do not overlap, which is why memmove, meant for overlapping blocks, goes without
   it. */
void *memcpy(void *restrict dest, const void *restrict src, size_t n);
void *memmove(void *dest, const void *src, size_t n);
void *memset(void *dest, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);
void *memchr(const void *s, int c, size_t n);

size_t strlen(const char *s);
size_t strnlen(const char *s, size_t max);
char *strcpy(char *restrict dest, const char *restrict src);
/* No terminating 0 is written when src has n or more characters: "abcd" with n = 4 fills dest
   without one. */
char *strncpy(char *restrict dest, const char *restrict src, size_t n);
char *strcat(char *restrict dest, const char *restrict src);
char *strncat(char *restrict dest, const char *restrict src, size_t n);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t n);
int strcoll(const char *a, const char *b);
char *strchr(const char *s, int c);
char *strrchr(const char *s, int c);
char *strstr(const char *haystack, const char *needle);
size_t strspn(const char *s, const char *accept);
size_t strcspn(const char *s, const char *reject);
char *strpbrk(const char *s, const char *accept);
/* A NULL s continues in the string of the previous call. */
char *strtok(char *restrict s, const char *restrict delim);
char *strdup(const char *s);
char *strerror(int error);

#endif
