#pragma once
// The OpenGL entry points the renderer calls. Natively libepoxy loads them for whichever context is
// current, desktop OpenGL or OpenGL ES; in the browser they are WebGL 2's, declared as OpenGL ES 3.0.
// Only calls and enums that exist in both may be used by code that includes this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
