// Shadows glibc's <elf.h> in the Apple-target parse (scripts/apple-parse.sh).
// On macOS: <mach-o/loader.h>.
#error "elf.h is Linux-only: no such header on macOS"
