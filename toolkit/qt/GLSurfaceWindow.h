// TGLSurfaceWindow, the native OpenGL child window covering a control's window, for the layer's own
// sources only.
#pragma once

// Included by the layer's own sources only.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

class TWinControl;

// The OpenGL surface of a control: a native child window of OpenGL surface
// type that covers the control's window and passes its input on.
class TGLSurfaceWindow : public QWindow {
public:
    explicit TGLSurfaceWindow(TWinControl *control);
    // The control's window is going; no more messages to it.
    void Detach() { Control = nullptr; }
    // The widget that holds this window in its top-level window.
    void SetHost(QWidget *Value) { Host = Value; }

protected:
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;

private:
    // On Wayland this window is a subsurface of the top-level window's
    // surface. A compositor may show a subsurface's new frame only once the
    // top-level surface commits again: weston, when the subsurface's first
    // buffer arrives after the top-level's last repaint, never schedules a
    // repaint for it, so its frame callback never comes. The toolkit then
    // takes this window for hidden (unexposed, while the top-level window
    // is exposed) and drops every later frame; the window would stay the
    // top-level's grey until some input made the top-level draw. True in
    // that state: the top-level window then draws, which commits it,
    // the compositor repaints, the callback comes and this window is
    // exposed again (and its control repaints).
    bool FrameStalled() const;
    // While FrameStalled: the top-level window draws, now and every quarter
    // of a second until this window is exposed again.
    void Unstall();

    TWinControl *Control;
    QPointer<QWidget> Host;
    QTimer StallTimer;
};
