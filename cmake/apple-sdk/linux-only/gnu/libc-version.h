// Shadows glibc's <gnu/libc-version.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "gnu/libc-version.h is Linux-only: no such header on macOS"
