// Shadows glibc's <sys/statfs.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: statfs in <sys/mount.h>.
#error "sys/statfs.h is Linux-only: no such header on macOS"
