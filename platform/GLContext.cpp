/*
 * Maps Windows-style pixel format and GL context calls onto Qt. A descriptor becomes a
 * QSurfaceFormat in a list, and its number is what SetPixelFormat uses to make the window's GL
 * surface. A context is then created in that surface's requested format, and making it current
 * records it on the device context, where SwapBuffers finds it. The calls therefore have to come
 * in that order: choose, set, create, make current, swap.
 */
#include "platform/GLContext.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/DeviceContextImpl.h"
#include "platform/GLSurfaceWindow.h"

struct TGLRenderContext {
    std::unique_ptr<QOpenGLContext> Context;
};

// Formats handed out by ChoosePixelFormat; a format number is an index + 1.
static std::vector<QSurfaceFormat> &Formats()
{
    // Entries are only appended, so a number once handed out keeps meaning the same format.
    static std::vector<QSurfaceFormat> formats;
    return formats;
}

// Handles created and not yet deleted, so that a handle can be checked, or found from Qt's
// context.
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
    // 24 or 32 colour bits give 8 per channel, 16 gives 5-6-5, and 0 gives 8-8-8.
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
    // An equal format gets its old number back, so repeated requests do not grow the list.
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
    // A window keeps its first format: asking again succeeds only for the same number while the
    // surface has its native window, and rebuilds nothing.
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
    // Sharing has to be set before create() to take effect; GLContextsShare tells whether it did.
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
    // Only two nulls mean release, which succeeds even when nothing is current; one null alone
    // fails below.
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

bool SwapBuffers(HDC DC)
{
    TNativeWidget *window = DC ? DC->Window() : nullptr;
    QOpenGLContext *context = DC ? DC->LastContext.data() : nullptr;
    TGLSurfaceWindow *surface = window ? window->GLWindow() : nullptr;
    if (!surface || !context)
        return false;
    // An unexposed window has nothing on screen to swap to; false tells the caller that no frame
    // was shown.
    if (!surface->isExposed())
        return false;
    context->swapBuffers(surface);
    return true;
}

bool DeleteGLContext(HGLRC Context)
{
    auto &live = LiveContexts();
    // Looked up by address before anything is read through it, so an unknown or already deleted
    // handle gives false and is not dereferenced.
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
    // The current context may be one that Qt or other code made; it has no handle here and gives
    // null.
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
