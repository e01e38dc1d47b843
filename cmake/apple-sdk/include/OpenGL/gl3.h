#pragma once

// The OpenGL framework's <OpenGL/gl3.h> for the Apple-target parse: the core profile's
// functions, here part of <GL/glext.h>.

#include <OpenGL/glext.h>
