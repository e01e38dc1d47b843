// Shadows glibc's <argp.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "argp.h is Linux-only: no such header on macOS"
