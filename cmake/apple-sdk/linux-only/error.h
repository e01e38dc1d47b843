// Shadows glibc's <error.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "error.h is Linux-only: no such header on macOS"
