// Shadows glibc's <sys/personality.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "sys/personality.h is Linux-only: no such header on macOS"
