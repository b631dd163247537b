// The offscreen GL context on a QOffscreenSurface, optionally sharing objects with another.
#include "platform/OffscreenGL.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <memory>

// Pairs a GL context with the surface it is made current on, and holds both or neither. Create
// builds the pair in locals and hands it over only once both work, MakeCurrent binds it to the
// calling thread, and Destroy empties it so that Create can run again.
struct TOffscreenGLContext::Impl {
    std::unique_ptr<QOffscreenSurface> Surface;
    std::unique_ptr<QOpenGLContext> Context;
};

TOffscreenGLContext::TOffscreenGLContext() : P(new Impl) {}

TOffscreenGLContext::~TOffscreenGLContext()
{
    Destroy();
    delete P;
}

bool TOffscreenGLContext::Create(TOffscreenGLContext *shareWith)
{
    // The old pair goes first, so a failed Create leaves the object empty, not with its former
    // context.
    Destroy();
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);

    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    // Sharing is settled when the context is created, so it must be set before create().
    if (shareWith && shareWith->P->Context)
        context->setShareContext(shareWith->P->Context.get());
    if (!context->create())
        return false;
    auto surface = std::make_unique<QOffscreenSurface>();
    // The format the context really got, which can differ from the one requested; the surface has
    // to match it.
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid())
        return false;
    P->Context = std::move(context);
    P->Surface = std::move(surface);
    return true;
}

bool TOffscreenGLContext::MakeCurrent()
{
    return P->Context && P->Context->makeCurrent(P->Surface.get());
}

void TOffscreenGLContext::DoneCurrent()
{
    if (P->Context)
        P->Context->doneCurrent();
}

void TOffscreenGLContext::Destroy()
{
    if (P->Context && QOpenGLContext::currentContext() == P->Context.get())
        P->Context->doneCurrent();
    P->Context.reset();
    P->Surface.reset();
}

bool TOffscreenGLContext::Valid() const { return P->Context != nullptr; }
