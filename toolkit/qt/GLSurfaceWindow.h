// TGLSurfaceWindow, the native OpenGL child window covering a control's window, for the layer's own
// sources only.
#pragma once

// Included by the layer's own sources only.

#include <QWindow>

class TWinControl;

// The OpenGL surface of a control: a native child window of OpenGL surface
// type that covers the control's window and passes its input on.
class TGLSurfaceWindow : public QWindow {
public:
    explicit TGLSurfaceWindow(TWinControl *control);
    // The control's window is going; no more messages to it.
    void Detach() { Control = nullptr; }

protected:
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;

private:
    TWinControl *Control;
};
