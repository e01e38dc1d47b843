#pragma once

// glibc's <fcntl.h> with what a Mac's own adds to it (darwin_libc.h).
#include_next <fcntl.h>

#include "darwin_libc.h"
