#pragma once

// The OpenGL framework's <OpenGL/gl.h> for the Apple-target parse, which Qt's <qopengl.h>
// includes on macOS: the same API from the host's Khronos headers (libgl-dev, which Qt's
// own development files need).

#include <GL/gl.h>
