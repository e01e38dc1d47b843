// Shadows glibc's <malloc.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: <malloc/malloc.h>.
#error "malloc.h is Linux-only: no such header on macOS"
