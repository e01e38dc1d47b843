// Shadows glibc's <linux/fs.h> in the Apple-target parse (scripts/apple-parse.sh).
#error "linux/fs.h is Linux-only: no such header on macOS"
