// The system services behind GL entry-point resolution, replaceable as a set so tests can feed
// the resolver odd driver answers and missing libraries.
#pragma once

#include <functional>

// An OpenGL entry point as the system hands it out, before it is cast to its
// real signature.
using TGLProc = void (*)();

// The three system services behind GL entry-point resolution. The process
// uses one set of them; tests put their own in its place through
// GLProcServices() and restore the saved set afterwards.
struct TGLProcServices {
    // Asks the driver of the GL context current on this thread. Null when no
    // context is current or the driver does not know the name; some drivers
    // answer small integers or all bits set instead of null.
    std::function<TGLProc(const char *name)> DriverLookup;
    // Loads a shared library by file name; null when it cannot be loaded.
    // Nothing is ever unloaded.
    std::function<void *(const char *file)> LibraryLoad;
    // Looks a symbol up in a library that LibraryLoad returned. A null
    // library finds nothing.
    std::function<TGLProc(void *library, const char *name)> SymbolLookup;
};

// The real services: QOpenGLContext::currentContext()->getProcAddress,
// dlopen and dlsym.
TGLProcServices DefaultGLProcServices();

// The services in use; initially DefaultGLProcServices().
TGLProcServices &GLProcServices();
