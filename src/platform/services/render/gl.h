// OpenGL 3.3 core entry points for the renderer's own sources (never include
// this from a public header). glvnd's libOpenGL exports every core function
// and dispatches to whichever context is current, GLX or EGL alike, so no
// loader is needed on Linux.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
