// Shadows glibc's <sys/sysinfo.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: sysctl in <sys/sysctl.h>.
#error "sys/sysinfo.h is Linux-only: no such header on macOS"
