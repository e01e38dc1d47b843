#pragma once

// The OpenGL framework's <OpenGL/glext.h> for the Apple-target parse, from the host's Khronos
// headers (which already give Apple's GLhandleARB under __APPLE__).

#include <GL/glext.h>
