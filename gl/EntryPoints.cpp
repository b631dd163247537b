// Resolves the texture-object entry points once per process, from the driver first and libGL as
// a fallback, treating the odd "no address" values some drivers return as missing.
#include "gl/EntryPoints.h"

void(GLAPIENTRY *pglBindTexture)(GLenum target, GLuint texture) = nullptr;
void(GLAPIENTRY *pglGenTextures)(GLsizei n, GLuint *textures) = nullptr;
void(GLAPIENTRY *pglDeleteTextures)(GLsizei n, const GLuint *textures) = nullptr;
void(GLAPIENTRY *pglPolygonOffset)(GLfloat factor, GLfloat units) = nullptr;

bool EntryPointsLoaded = false;
void *OpenGLLibrary = nullptr;
uint8_t OpenGLLibraryLoads = 0;

const char OpenGLLibraryFile[] = "libGL.so.1";

namespace {

// Some drivers answer 0, 1, 2, 3 or -1 instead of null for a function they
// do not export themselves. -1 is all bits set; a driver that returns it as a
// 32-bit value gives 0xFFFFFFFF once widened, which can be no function entry
// either, so both forms count as "no address".
bool IsNoAddress(TGLProc proc)
{
    const auto value = reinterpret_cast<uintptr_t>(proc);
    return value <= 3 || value == UINTPTR_MAX || value == uintptr_t(0xFFFFFFFFu);
}

template <typename Pointer>
void Resolve(Pointer &pointer, const char *name)
{
    pointer = reinterpret_cast<Pointer>(GetGLProcAddress(name));
}

} // namespace

TGLProc GetGLProcAddress(const char *name)
{
    TGLProcServices &services = GLProcServices();
    TGLProc proc = services.DriverLookup ? services.DriverLookup(name) : nullptr;
    if (!IsNoAddress(proc))
        return proc;
    if (OpenGLLibraryLoads == 0) {
        OpenGLLibrary = services.LibraryLoad ? services.LibraryLoad(OpenGLLibraryFile) : nullptr;
        ++OpenGLLibraryLoads;
    }
    if (!OpenGLLibrary || !services.SymbolLookup)
        return nullptr;
    return services.SymbolLookup(OpenGLLibrary, name);
}

void InitGLEntryPoints()
{
    if (EntryPointsLoaded)
        return;
    EntryPointsLoaded = true;
    Resolve(pglBindTexture, "glBindTexture");
    Resolve(pglGenTextures, "glGenTextures");
    Resolve(pglDeleteTextures, "glDeleteTextures");
    Resolve(pglPolygonOffset, "glPolygonOffset");
}

bool GLEntryPointsReady()
{
    return pglBindTexture && pglGenTextures && pglDeleteTextures && pglPolygonOffset;
}
