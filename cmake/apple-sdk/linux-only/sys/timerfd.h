// Shadows glibc's <sys/timerfd.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: kqueue's EVFILT_TIMER in <sys/event.h>.
#error "sys/timerfd.h is Linux-only: no such header on macOS"
