// Shadows glibc's <sys/sysmacros.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: major and minor in <sys/types.h>.
#error "sys/sysmacros.h is Linux-only: no such header on macOS"
