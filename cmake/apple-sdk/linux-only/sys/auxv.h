// Shadows glibc's <sys/auxv.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "sys/auxv.h is Linux-only: no such header on macOS"
