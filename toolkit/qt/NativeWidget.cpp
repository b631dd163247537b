// The native window of a control: turns Qt's paint, resize, move, close and state events into window
// messages, and holds the GL surface and the GDI-style drawing surface.
#include "toolkit/qt/NativeWidget.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>

#include "toolkit/qt/ControlImpl.h"
#include "toolkit/qt/GLSurfaceWindow.h"
#include "toolkit/qt/WindowEvents.h"

TNativeWidget::TNativeWidget(TWinControl *control, QWidget *parent)
    : QWidget(parent), Control(control), WindowHandle(new TWindowHandle{control})
{
}

TNativeWidget::~TNativeWidget()
{
    if (!Control)
        return;
    TWinControl *control = Control;
    if (GLSurface)
        GLSurface->Detach();
    WindowEvents::Notify(control, WM_DESTROY);
    Control = nullptr;
    control->WinImpl()->WindowGone();
}

bool TNativeWidget::MakeGLSurface(int number, const QSurfaceFormat &format)
{
    auto *window = new TGLSurfaceWindow(Control);
    window->setFormat(format);
    // The container takes the window over; resizeEvent keeps it over the
    // whole client area.
    QWidget *container = QWidget::createWindowContainer(window, this);
    container->setGeometry(rect());
    container->show();
    window->SetHost(container);
    if (!window->handle())
        window->create();
    // GL draws every pixel of this window. On X11 the top-level's fill of
    // its backing store under it (the whole window, on every resize: tens
    // of milliseconds at the first maximised paint) would only be covered.
    // On Wayland that repaint is what commits the GL subsurface (see
    // TGLSurfaceWindow::Unstall), so it stays.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    GLSurface = window;
    GLContainer = container;
    GLPixelFormat = number;
    return window->handle() != nullptr;
}

QImage &TNativeWidget::DrawingSurface()
{
    if (Drawing.size() != size()) {
        Drawing = QImage(size(), QImage::Format_RGB32);
        Drawing.fill(Qt::white);
    }
    return Drawing;
}

void TNativeWidget::ShowDrawing()
{
    BlitPending = true;
    update();
}

bool TNativeWidget::event(QEvent *event)
{
    if (event->type() == WindowEvents::PaintRequestType()) {
        if (Control)
            Control->WinImpl()->PaintRequestArrived();
        return true;
    }
    // Keys are taken here, before the widget's own handling of Tab and the
    // like. A disabled window leaves the mouse to the toolkit, which passes
    // it on to the parent.
    if ((isEnabled() || !WindowEvents::IsMouse(event)) && WindowEvents::Input(Control, event))
        return true;
    return QWidget::event(event);
}

void TNativeWidget::paintEvent(QPaintEvent *)
{
    if (!Control)
        return;
    // The toolkit asks for this window's pixels. What GDI-style drawing made
    // is shown now; unless this paint only shows such drawing, the control
    // gets a WM_PAINT of its own, outside the toolkit's painting.
    if (BlitPending)
        BlitPending = false;
    else
        Control->Invalidate();
    if (!Drawing.isNull()) {
        QPainter painter(this);
        painter.drawImage(0, 0, Drawing);
    }
}

void TNativeWidget::resizeEvent(QResizeEvent *)
{
    if (!Control)
        return;
    if (GLContainer)
        GLContainer->setGeometry(rect());
    if (!Drawing.isNull())
        DrawingSurface();
    Control->WinImpl()->PullGeometry();
    SendSize();
}

void TNativeWidget::moveEvent(QMoveEvent *)
{
    if (Control)
        Control->WinImpl()->PullGeometry();
}

void TNativeWidget::closeEvent(QCloseEvent *event)
{
    // The control decides (WM_CLOSE); the window only goes if it hides itself.
    event->ignore();
    if (Control)
        WindowEvents::Notify(Control, WM_CLOSE);
}

void TNativeWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Control && event->type() == QEvent::WindowStateChange)
        SendSize();
}

void TNativeWidget::SendSize()
{
    TMessage message;
    message.Msg = WM_SIZE;
    if (isMaximized())
        message.WParam = 2; // SIZE_MAXIMIZED
    else if (isMinimized())
        message.WParam = 1; // SIZE_MINIMIZED
    else
        message.WParam = 0; // SIZE_RESTORED
    message.LParam = MakePointParam(width(), height());
    WindowEvents::Deliver(Control, message);
}
