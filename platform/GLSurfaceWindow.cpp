#include "platform/GLSurfaceWindow.h"

#include "platform/Control.h"
#include "platform/WindowEvents.h"

TGLSurfaceWindow::TGLSurfaceWindow(TWinControl *control) : Control(control)
{
    setSurfaceType(QSurface::OpenGLSurface);
}

bool TGLSurfaceWindow::event(QEvent *event)
{
    // The surface covers the control's window, so its input is the control's.
    if (WindowEvents::Input(Control, event))
        return true;
    return QWindow::event(event);
}

void TGLSurfaceWindow::exposeEvent(QExposeEvent *)
{
    if (Control && isExposed())
        Control->Invalidate();
}
