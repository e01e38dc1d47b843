// Shadows glibc's <sys/klog.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "sys/klog.h is Linux-only: no such header on macOS"
