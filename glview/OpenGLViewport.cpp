// The GL viewport control: makes its context at the first paint (sharing with another viewport if
// asked), paints through OnRender and swaps, and destroys the context with its window.
#include "glview/OpenGLViewport.h"

#include <GL/gl.h>

#include "toolkit/ComponentRegistry.h"
#include "toolkit/Exception.h"

TOpenGLViewport::TOpenGLViewport(TComponent *AOwner)
    : TWinControl(AOwner), FContext(nullptr), FDC(nullptr), FShareWith(nullptr)
{
    SetBounds(Left(), Top(), 192, 128);
}

TOpenGLViewport::~TOpenGLViewport()
{
    // The context goes through WM_DESTROY when the window does. The base
    // destroys the window too, but by then this object's Dispatch no longer
    // answers, so the window goes here.
    DestroyHandle();
}

void TOpenGLViewport::SetShareWith(TOpenGLViewport *Value)
{
    if (FContext)
        throw Exception("Cannot share resources after the context has been created");
    if (Value == FShareWith)
        return;
    if (FShareWith)
        FShareWith->RemoveFreeNotification(this);
    FShareWith = Value;
    if (FShareWith)
        FShareWith->FreeNotification(this);
}

void TOpenGLViewport::Notification(TComponent *AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FShareWith)
        FShareWith = nullptr;
}

void TOpenGLViewport::CreateContext()
{
    TPixelFormatDescriptor descriptor = {};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 24;
    descriptor.cAlphaBits = 8;
    descriptor.cDepthBits = 24;
    descriptor.cStencilBits = 8;
    descriptor.iLayerType = PFD_MAIN_PLANE;

    int format = 0;
    FDC = GetDC(Handle());
    if (!FDC)
        goto failed;
    format = ChoosePixelFormat(FDC, &descriptor);
    if (format == 0)
        goto failed;
    if (!SetPixelFormat(FDC, format, &descriptor))
        goto failed;
    // Sharing is settled as the context is made: it joins the objects of the
    // viewport named by ShareWith if that one has a context, and is made
    // unshared otherwise.
    FContext = CreateGLContext(FDC, FShareWith ? FShareWith->FContext : nullptr);
    if (!FContext)
        goto failed;
    if (FShareWith) {
        FShareWith->RemoveFreeNotification(this);
        FShareWith = nullptr;
    }
    return;

failed:
    DestroyContext();
}

void TOpenGLViewport::DestroyContext()
{
    if (FContext) {
        DeleteGLContext(FContext);
        FContext = nullptr;
    }
    if (FDC) {
        ReleaseDC(HandleIfAllocated(), FDC);
        FDC = nullptr;
    }
}

bool TOpenGLViewport::MakeCurrent() { return MakeGLContextCurrent(FDC, FContext); }

void TOpenGLViewport::Swap() { SwapBuffers(FDC); }

void TOpenGLViewport::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_DESTROY: WMDestroy(Message); break;
    case WM_PAINT: WMPaint(Message); break;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    default: TWinControl::Dispatch(Message); break;
    }
}

void TOpenGLViewport::WMPaint(TMessage &Message)
{
    if (ComponentState().Contains(csDesigning)) {
        HDC dc = GetDC(Handle());
        HGDIOBJ previous = SelectObject(dc, GetStockObject(GRAY_BRUSH));
        Rectangle(dc, 0, 0, Width(), Height());
        SelectObject(dc, previous);
        ReleaseDC(Handle(), dc);
    } else {
        if (!FContext)
            CreateContext();
        if (MakeCurrent()) {
            glViewport(0, 0, PixelWidth(), PixelHeight());
            if (FOnRender) {
                FOnRender(this);
            } else {
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            Swap();
        }
    }
    ValidateRect(Handle());
    Message.Result = 0;
}

void TOpenGLViewport::WMEraseBkgnd(TMessage &Message) { Message.Result = 0; }

void TOpenGLViewport::WMDestroy(TMessage &) { DestroyContext(); }

void TOpenGLViewport::Register() { RegisterComponents("Additional", {ClassOf<TOpenGLViewport>()}); }
