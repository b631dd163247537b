#pragma once

// The toolkit side of TWinControl. Included by the layer's own sources only.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/Control.h"

class QKeyEvent;
class QMouseEvent;

// What an HWND points at: one per native window, gone with it.
struct TWindowHandle {
    TWinControl *Control = nullptr;
};

class TNativeWidget;
class TGLSurfaceWindow;

struct TWinControl::Impl {
    TWinControl *Self = nullptr;
    TNativeWidget *Widget = nullptr;
    TWindowHandle *Handle = nullptr;

    // The OpenGL surface inside the window, made when a pixel format is set.
    TGLSurfaceWindow *GLWindow = nullptr;
    QWidget *GLContainer = nullptr;
    int PixelFormat = 0;

    // What GDI-style drawing on the window paints into; the widget shows it.
    QImage Surface;
    bool BlitPending = false;

    bool Invalid = false;     // a paint is due
    bool PaintPosted = false; // a paint request is in the event queue
    bool InPaint = false;
    bool SettingGeometry = false;
    bool Aligning = false;

    // Erase, then paint, now.
    void PaintNow();
    void PostPaint();
};

// The native window of a TWinControl.
class TNativeWidget : public QWidget {
public:
    TNativeWidget(TWinControl *control, QWidget *parent);
    ~TNativeWidget() override;

    // The control is going away with its window; no more messages to it.
    void Detach() { Control = nullptr; }
    TWinControl *Owner() const { return Control; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    TWinControl *Control;
};

// The OpenGL surface of a control: a native child window of OpenGL surface
// type that covers the control's window.
class TGLSurfaceWindow : public QWindow {
public:
    explicit TGLSurfaceWindow(TWinControl *control);
    void Detach() { Control = nullptr; }

protected:
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;

private:
    TWinControl *Control;
};

// Event translation shared by the widget and the GL surface.
namespace WindowEvents {
// The registered event type of a paint request.
QEvent::Type PaintRequestType();
// Delivers a message to a control; an exception escaping a handler is
// shown by the application object and goes no further.
void Deliver(TWinControl *control, TMessage &message);
void Key(TWinControl *control, QKeyEvent *event, bool down);
void Mouse(TWinControl *control, QMouseEvent *event);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
} // namespace WindowEvents
