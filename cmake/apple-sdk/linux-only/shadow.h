// Shadows glibc's <shadow.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "shadow.h is Linux-only: no such header on macOS"
