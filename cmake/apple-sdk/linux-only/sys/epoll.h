// Shadows glibc's <sys/epoll.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: kqueue in <sys/event.h>.
#error "sys/epoll.h is Linux-only: no such header on macOS"
