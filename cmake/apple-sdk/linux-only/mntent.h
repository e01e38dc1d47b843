// Shadows glibc's <mntent.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: getmntinfo in <sys/mount.h>.
#error "mntent.h is Linux-only: no such header on macOS"
