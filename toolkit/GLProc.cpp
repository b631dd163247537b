// The real services behind GL entry-point lookup: the current Qt context's getProcAddress, dlopen
// and dlsym.
#include "toolkit/GLProc.h"

#include <QOpenGLContext>
#include <dlfcn.h>

namespace {

TGLProc DriverProcAddress(const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context || !name)
        return nullptr;
    return context->getProcAddress(name);
}

void *LoadSharedLibrary(const char *file)
{
    if (!file)
        return nullptr;
    return dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

TGLProc LibrarySymbol(void *library, const char *name)
{
    // dlsym treats a null handle as the global scope; a library that failed
    // to load must find nothing instead.
    if (!library || !name)
        return nullptr;
    return reinterpret_cast<TGLProc>(dlsym(library, name));
}

} // namespace

TGLProcServices DefaultGLProcServices()
{
    return TGLProcServices{DriverProcAddress, LoadSharedLibrary, LibrarySymbol};
}

TGLProcServices &GLProcServices()
{
    static TGLProcServices services = DefaultGLProcServices();
    return services;
}
