// WGL-style contexts over QOpenGLContext: pixel formats, sharing fixed at creation, and swaps that
// force the window frame opaque so compositors never blend what lies behind it.
#include "toolkit/GLContext.h"

#include <GL/gl.h>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <algorithm>
#include <memory>
#include <vector>

#include "toolkit/qt/DeviceContextImpl.h"
#include "toolkit/qt/GLSurfaceWindow.h"

struct TGLRenderContext {
    std::unique_ptr<QOpenGLContext> Context;
};

// Formats handed out by ChoosePixelFormat; a format number is an index + 1.
static std::vector<QSurfaceFormat> &Formats()
{
    static std::vector<QSurfaceFormat> formats;
    return formats;
}

static std::vector<TGLRenderContext *> &LiveContexts()
{
    static std::vector<TGLRenderContext *> contexts;
    return contexts;
}

int ChoosePixelFormat(HDC DC, const TPixelFormatDescriptor *Descriptor)
{
    if (!DC || !Descriptor)
        return 0;
    const TPixelFormatDescriptor &d = *Descriptor;
    const uint32_t required = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (d.nSize != sizeof(TPixelFormatDescriptor) || d.nVersion != 1 || (d.dwFlags & required) != required ||
        d.iPixelType != PFD_TYPE_RGBA)
        return 0;
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // The fixed-function pipeline stays available.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    const int channel = d.cColorBits > 16 ? 8 : d.cColorBits > 0 ? 5 : 8;
    format.setRedBufferSize(channel);
    format.setGreenBufferSize(d.cColorBits > 0 && d.cColorBits <= 16 ? 6 : channel);
    format.setBlueBufferSize(channel);
    format.setAlphaBufferSize(d.cAlphaBits);
    format.setDepthBufferSize(d.cDepthBits);
    format.setStencilBufferSize(d.cStencilBits);
    format.setSwapBehavior((d.dwFlags & PFD_DOUBLEBUFFER) ? QSurfaceFormat::DoubleBuffer
                                                          : QSurfaceFormat::SingleBuffer);
    auto &formats = Formats();
    auto found = std::find(formats.begin(), formats.end(), format);
    if (found != formats.end())
        return int(found - formats.begin()) + 1;
    formats.push_back(format);
    return int(formats.size());
}

bool SetPixelFormat(HDC DC, int Format, const TPixelFormatDescriptor *)
{
    TNativeWidget *window = DC ? DC->Window() : nullptr;
    if (!window || Format < 1 || Format > int(Formats().size()))
        return false;
    if (window->PixelFormat())
        return window->PixelFormat() == Format && window->GLWindow() && window->GLWindow()->handle();
    return window->MakeGLSurface(Format, Formats()[size_t(Format - 1)]);
}

HGLRC CreateGLContext(HDC DC, HGLRC ShareWith)
{
    TNativeWidget *window = DC ? DC->Window() : nullptr;
    if (!window || !window->GLWindow())
        return nullptr;
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(window->GLWindow()->requestedFormat());
    if (ShareWith && ShareWith->Context)
        context->setShareContext(ShareWith->Context.get());
    // Where the driver cannot share, the context is made unshared.
    if (!context->create())
        return nullptr;
    auto *handle = new TGLRenderContext{std::move(context)};
    LiveContexts().push_back(handle);
    return handle;
}

bool MakeGLContextCurrent(HDC DC, HGLRC Context)
{
    if (!DC && !Context) {
        if (QOpenGLContext *current = QOpenGLContext::currentContext())
            current->doneCurrent();
        return true;
    }
    TNativeWidget *window = DC ? DC->Window() : nullptr;
    TGLSurfaceWindow *surface = window ? window->GLWindow() : nullptr;
    if (!surface || !surface->handle() || !Context || !Context->Context)
        return false;
    if (!Context->Context->makeCurrent(surface))
        return false;
    DC->LastContext = Context->Context.get();
    return true;
}

namespace {

// The framebuffer binding that draws: the draw binding where reads and draws
// bind apart (GL 3.0, ARB_framebuffer_object), the single binding where only
// EXT_framebuffer_object exists, none without framebuffer objects.
GLenum DrawFramebufferTarget(QOpenGLContext &context)
{
    if (context.format().version() >= qMakePair(3, 0) ||
        context.hasExtension(QByteArrayLiteral("GL_ARB_framebuffer_object")))
        return GL_DRAW_FRAMEBUFFER;
    if (context.functions()->hasOpenGLFeature(QOpenGLFunctions::Framebuffers))
        return GL_FRAMEBUFFER;
    return 0;
}

// Sets alpha to 1 over the whole of the window's Buffer (the one swap
// shows), leaving colours and every piece of GL state as they were. A Wayland compositor (and an X11
// one, for a 32-bit visual) blends a window by its alpha, so a frame
// cleared to alpha 0 would show what lies behind the window; on Windows a
// window's alpha is never looked at. Off-screen framebuffers keep theirs.
void MakeWindowFrameOpaque(QOpenGLContext &context, GLenum buffer)
{
    QOpenGLFunctions *gl = context.functions();
    const GLenum target = DrawFramebufferTarget(context);
    GLint framebuffer = 0;
    if (target)
        glGetIntegerv(target == GL_DRAW_FRAMEBUFFER ? GL_DRAW_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING,
                      &framebuffer);
    if (framebuffer)
        gl->glBindFramebuffer(target, 0);
    GLint drawBuffer = GLint(buffer);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

    if (GLenum(drawBuffer) != buffer)
        glDrawBuffer(buffer);
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    if (GLenum(drawBuffer) != buffer)
        glDrawBuffer(GLenum(drawBuffer));
    if (framebuffer)
        gl->glBindFramebuffer(target, GLuint(framebuffer));
}

} // namespace

bool SwapBuffers(HDC DC)
{
    TNativeWidget *window = DC ? DC->Window() : nullptr;
    QOpenGLContext *context = DC ? DC->LastContext.data() : nullptr;
    TGLSurfaceWindow *surface = window ? window->GLWindow() : nullptr;
    if (!surface || !context)
        return false;
    if (!surface->isExposed())
        return false;
    const QSurfaceFormat shown = surface->format();
    if (shown.hasAlpha() && context == QOpenGLContext::currentContext() && context->surface() == surface)
        MakeWindowFrameOpaque(*context, shown.swapBehavior() == QSurfaceFormat::SingleBuffer ? GL_FRONT : GL_BACK);
    context->swapBuffers(surface);
    return true;
}

bool DeleteGLContext(HGLRC Context)
{
    auto &live = LiveContexts();
    auto found = std::find(live.begin(), live.end(), Context);
    if (!Context || found == live.end())
        return false;
    live.erase(found);
    if (QOpenGLContext::currentContext() == Context->Context.get())
        Context->Context->doneCurrent();
    delete Context;
    return true;
}

HGLRC CurrentGLContext()
{
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current)
        return nullptr;
    for (TGLRenderContext *context : LiveContexts())
        if (context->Context.get() == current)
            return context;
    return nullptr;
}

bool GLContextsShare(HGLRC First, HGLRC Second)
{
    if (!First || !Second || !First->Context || !Second->Context)
        return false;
    return QOpenGLContext::areSharing(First->Context.get(), Second->Context.get());
}
