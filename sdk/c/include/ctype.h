/* ctype.h: the C library of the ZAVIK SDK, for the "C" locale (ASCII). */
#ifndef _ZAVIK_CTYPE_H
#define _ZAVIK_CTYPE_H

int isalnum(int c);
int isalpha(int c);
int isblank(int c);
int iscntrl(int c);
int isdigit(int c);
int isgraph(int c);
int islower(int c);
int isprint(int c);
int ispunct(int c);
int isspace(int c);
int isupper(int c);
int isxdigit(int c);
int tolower(int c);
int toupper(int c);

#endif
