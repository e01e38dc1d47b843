// Shadows glibc's <sys/pidfd.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "sys/pidfd.h is Linux-only: no such header on macOS"
