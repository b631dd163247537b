// The GL 1.1 texture-object functions and glPolygonOffset, resolved at run time and called through
// pointers, so that a name the system lacks disables texture work instead of crashing it.
#pragma once

#include <GL/gl.h>
#include <cstdint>

#include "toolkit/GLProc.h"

// The GL 1.1 texture-object functions and glPolygonOffset are resolved at run
// time, once per process, with a context current, and called through these
// pointers. They stay null until InitGLEntryPoints has run, and any of them
// may still be null afterwards if the system does not know the name: check
// GLEntryPointsReady() before calling through them.
extern void(GLAPIENTRY *pglBindTexture)(GLenum target, GLuint texture);
extern void(GLAPIENTRY *pglGenTextures)(GLsizei n, GLuint *textures);
extern void(GLAPIENTRY *pglDeleteTextures)(GLsizei n, const GLuint *textures);
extern void(GLAPIENTRY *pglPolygonOffset)(GLfloat factor, GLfloat units);

// Set by the first InitGLEntryPoints, never cleared.
extern bool EntryPointsLoaded;
// The GL library that lookups fall back to: null until the first fallback,
// and null for good if that one load failed. Never unloaded.
extern void *OpenGLLibrary;
// Attempts to load the fallback library: 0 or 1.
extern uint8_t OpenGLLibraryLoads;

// The file the fallback lookups load.
extern const char OpenGLLibraryFile[];

// The address of the GL entry point `name`: the current context's driver is
// asked first; when it has no address, the GL library's own export is used.
// Null when neither knows the name. Needs a context current.
TGLProc GetGLProcAddress(const char *name);

// Fills the four pointers on its first call; later calls return at once.
// Needs a context current for its first call.
void InitGLEntryPoints();

// True when all four pointers hold addresses. Code that calls through them
// checks this first, so a name that could not be resolved disables texture
// work instead of crashing it.
bool GLEntryPointsReady();
