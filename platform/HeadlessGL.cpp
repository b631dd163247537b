// A surfaceless Mesa EGL context with a fixed-size pbuffer, made without any display or toolkit.
#include "platform/HeadlessGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <cstdio>
#include <cstring>

// The initial values mean "not made"; Destroy tests them to free just what Create got to.
struct THeadlessGLContext::Impl {
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLSurface Surface = EGL_NO_SURFACE;
    EGLContext Context = EGL_NO_CONTEXT;
};

THeadlessGLContext::THeadlessGLContext() : P(new Impl) {}

THeadlessGLContext::~THeadlessGLContext()
{
    Destroy();
    delete P;
}

bool THeadlessGLContext::Create(int width, int height)
{
    Destroy();
    // The error code is read before Destroy(), whose own EGL calls would replace it. A failed
    // allocation, for example, ends the message with "(EGL error 0x3003)".
    auto fail = [&](const char *what) {
        FError = std::string(what) + " (EGL error 0x" + [] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%04x", unsigned(eglGetError()));
            return std::string(hex);
        }() + ")";
        Destroy();
        return false;
    };
    if (width <= 0 || height <= 0) {
        FError = "empty frame size";
        return false;
    }
    // Asked without a display, EGL lists its client extensions, or returns null if it cannot.
    const char *extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless"))
        return fail("EGL has no surfaceless platform");
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return fail("EGL cannot open platform displays");
    P->Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (P->Display == EGL_NO_DISPLAY || !eglInitialize(P->Display, &major, &minor))
        return fail("cannot start EGL on the surfaceless platform");
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // EGL reports success even when nothing matches, so the count must be tested too.
    if (!eglChooseConfig(P->Display, configAttributes, &config, 1, &count) || count < 1)
        return fail("no EGL configuration for an RGBA pixel buffer with OpenGL");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    P->Surface = eglCreatePbufferSurface(P->Display, config, surfaceAttributes);
    if (P->Surface == EGL_NO_SURFACE)
        return fail("cannot make a pixel buffer of that size");
    // The bound API decides what kind of context eglCreateContext makes, and EGL starts out with
    // OpenGL ES, so this comes first.
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("EGL offers no desktop OpenGL");
    P->Context = eglCreateContext(P->Display, config, EGL_NO_CONTEXT, nullptr);
    if (P->Context == EGL_NO_CONTEXT)
        return fail("cannot make an OpenGL context");
    if (!eglMakeCurrent(P->Display, P->Surface, P->Surface, P->Context))
        return fail("cannot make the OpenGL context current");
    FWidth = width;
    FHeight = height;
    FError.clear();
    return true;
}

// Works from any state, including a half-finished Create. FError is left alone so that the reason
// for a failure outlives the cleanup.
void THeadlessGLContext::Destroy()
{
    if (P->Display != EGL_NO_DISPLAY) {
        // Released first, because EGL puts off destroying a context or surface that is still
        // current.
        eglMakeCurrent(P->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (P->Context != EGL_NO_CONTEXT)
            eglDestroyContext(P->Display, P->Context);
        if (P->Surface != EGL_NO_SURFACE)
            eglDestroySurface(P->Display, P->Surface);
        eglTerminate(P->Display);
    }
    *P = Impl();
    FWidth = FHeight = 0;
}

// Reads from the context current on this thread, so this one must still be current. Without a
// context the result is empty.
std::vector<unsigned char> THeadlessGLContext::ReadRGBA() const
{
    std::vector<unsigned char> rgba;
    if (P->Context == EGL_NO_CONTEXT)
        return rgba;
    const size_t rowBytes = size_t(FWidth) * 4;
    std::vector<unsigned char> bottomUp(rowBytes * size_t(FHeight));
    GLint previousAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    // Rows must be packed without padding, as rowBytes assumes: at width 3 a row is 12 bytes,
    // which an alignment of 8 would stretch to 16. The caller's setting is put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, FWidth, FHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    rgba.resize(bottomUp.size());
    // GL returns the bottom row first, so the rows are turned over: at height 3, output rows 0, 1,
    // 2 come from 2, 1, 0.
    for (int y = 0; y < FHeight; ++y)
        std::memcpy(rgba.data() + rowBytes * size_t(y), bottomUp.data() + rowBytes * size_t(FHeight - 1 - y), rowBytes);
    return rgba;
}

int HeadlessMaxTextureSize()
{
    // One pixel is enough, as the limit does not depend on the framebuffer size. The context is
    // destroyed on return, which leaves this thread with no EGL context current.
    THeadlessGLContext context;
    if (!context.Create(1, 1))
        return 0;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}
