// Shadows glibc's <sys/eventfd.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "sys/eventfd.h is Linux-only: no such header on macOS"
