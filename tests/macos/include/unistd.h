#pragma once

// glibc's <unistd.h> with what a Mac's own adds to it (darwin_libc.h).
#include_next <unistd.h>

#include "darwin_libc.h"
