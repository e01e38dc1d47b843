// Shadows glibc's <sys/vfs.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: statfs in <sys/mount.h>.
#error "sys/vfs.h is Linux-only: no such header on macOS"
