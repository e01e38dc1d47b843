// Shadows glibc's <sys/io.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "sys/io.h is Linux-only: no such header on macOS"
