// Shadows glibc's <pty.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: openpty in <util.h>.
#error "pty.h is Linux-only: no such header on macOS"
