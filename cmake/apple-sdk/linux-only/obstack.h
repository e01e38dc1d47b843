// Shadows glibc's <obstack.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "obstack.h is Linux-only: no such header on macOS"
