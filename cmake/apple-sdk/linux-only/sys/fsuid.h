// Shadows glibc's <sys/fsuid.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "sys/fsuid.h is Linux-only: no such header on macOS"
