// Shadows glibc's <sys/fanotify.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "sys/fanotify.h is Linux-only: no such header on macOS"
