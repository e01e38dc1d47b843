// Shadows glibc's <sys/prctl.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "sys/prctl.h is Linux-only: no such header on macOS"
