// The GL surface child window: passes input and exposure on to its control, routes keys to an
// open popup menu where the window system would not, and gets a stalled Wayland subsurface shown.
#include "toolkit/qt/GLSurfaceWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include "toolkit/Control.h"
#include "toolkit/qt/WindowEvents.h"

TGLSurfaceWindow::TGLSurfaceWindow(TWinControl *control) : Control(control)
{
    setSurfaceType(QSurface::OpenGLSurface);
    StallTimer.setSingleShot(true);
    StallTimer.setInterval(250);
    QObject::connect(&StallTimer, &QTimer::timeout, this, [this] { Unstall(); });
}

bool TGLSurfaceWindow::event(QEvent *event)
{
    // An open popup menu takes the keys (Escape, arrows, accelerators). On
    // X11 it grabs the keyboard; on Wayland the keys keep coming to the
    // focused window, and this one is no widget window that would hand them
    // on.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            QCoreApplication::sendEvent(popup->focusWidget() ? popup->focusWidget() : popup, event);
            return true;
        }
    }
    // The surface covers the control's window, so its input is the control's.
    if (WindowEvents::Input(Control, event))
        return true;
    return QWindow::event(event);
}

void TGLSurfaceWindow::exposeEvent(QExposeEvent *)
{
    if (isExposed()) {
        StallTimer.stop();
        if (Control)
            Control->Invalidate();
    } else {
        Unstall();
    }
}

void TGLSurfaceWindow::Unstall()
{
    if (!FrameStalled())
        return;
    Host->window()->update();
    // A busy compositor may let this commit pass without the repaint that
    // answers the frame; then the top-level draws again a little later.
    StallTimer.start();
}

bool TGLSurfaceWindow::FrameStalled() const
{
    if (isExposed() || !Host || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    const QWindow *top = Host->window()->windowHandle();
    return top && top->isExposed();
}
