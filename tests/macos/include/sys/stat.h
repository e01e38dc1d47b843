#pragma once

// glibc's <sys/stat.h> with what a Mac's own adds to it (darwin_libc.h).
#include_next <sys/stat.h>

#include "../darwin_libc.h"
