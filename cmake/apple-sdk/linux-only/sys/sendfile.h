// Shadows glibc's <sys/sendfile.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: sendfile in <sys/socket.h>.
#error "sys/sendfile.h is Linux-only: no such header on macOS"
