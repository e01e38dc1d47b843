#pragma once

// The part of macOS's <xlocale.h> that libc++'s headers call on an Apple target: the C
// library's functions with an explicit locale (the "_l" forms, where a null locale_t is the C
// locale), over glibc's <locale.h>. glibc declares the conversions only for _GNU_SOURCE, which
// the parse leaves off, and spells the character classes as macros that read the locale's
// tables, which a null locale would not survive.

#include <ctype.h>
#include <locale.h>
#include <stddef.h>

#undef isalnum_l
#undef isalpha_l
#undef isblank_l
#undef iscntrl_l
#undef isdigit_l
#undef isgraph_l
#undef islower_l
#undef isprint_l
#undef ispunct_l
#undef isspace_l
#undef isupper_l
#undef isxdigit_l

#ifdef __cplusplus
extern "C" {
#endif

long long strtoll_l(const char *text, char **end, int base, locale_t locale);
unsigned long long strtoull_l(const char *text, char **end, int base, locale_t locale);
float strtof_l(const char *text, char **end, locale_t locale);
double strtod_l(const char *text, char **end, locale_t locale);
long double strtold_l(const char *text, char **end, locale_t locale);

int snprintf_l(char *buffer, size_t size, locale_t locale, const char *format, ...)
    __attribute__((__format__(__printf__, 4, 5)));
int asprintf_l(char **buffer, locale_t locale, const char *format, ...) __attribute__((__format__(__printf__, 3, 4)));
int sscanf_l(const char *text, locale_t locale, const char *format, ...) __attribute__((__format__(__scanf__, 3, 4)));

#ifdef __cplusplus
}
#endif
