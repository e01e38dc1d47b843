// Shadows glibc's <sys/inotify.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: FSEvents, or kqueue in <sys/event.h>.
#error "sys/inotify.h is Linux-only: no such header on macOS"
