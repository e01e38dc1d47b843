// Shadows glibc's <sys/signalfd.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: kqueue's EVFILT_SIGNAL in <sys/event.h>.
#error "sys/signalfd.h is Linux-only: no such header on macOS"
