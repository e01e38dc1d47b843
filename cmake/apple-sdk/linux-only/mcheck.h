// Shadows glibc's <mcheck.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "mcheck.h is Linux-only: no such header on macOS"
