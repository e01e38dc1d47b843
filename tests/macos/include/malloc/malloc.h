#pragma once

// The malloc zone call of macOS's <malloc/malloc.h> that Tavrolin uses.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _malloc_zone_t malloc_zone_t;

// Returns free memory of a zone (every zone for none) to the system; how much was returned.
size_t malloc_zone_pressure_relief(malloc_zone_t *zone, size_t goal);

#ifdef __cplusplus
}
#endif
