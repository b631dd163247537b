// TNativeWidget, the QWidget behind a TWinControl's window, for the layer's own sources only.
#pragma once

// The native window of a TWinControl. Included by the layer's own sources only.

#include <QImage>
#include <QWidget>
#include <memory>

class TWinControl;
struct TWindowHandle;
class TGLSurfaceWindow;
class QSurfaceFormat;

class TNativeWidget : public QWidget {
public:
    TNativeWidget(TWinControl *control, QWidget *parent);
    ~TNativeWidget() override;

    // Null once the window is being destroyed.
    TWinControl *Owner() const { return Control; }
    TWindowHandle *Handle() const { return WindowHandle.get(); }

    // The OpenGL surface that covers the window, made by the first
    // SetPixelFormat; null before.
    TGLSurfaceWindow *GLWindow() const { return GLSurface; }
    int PixelFormat() const { return GLPixelFormat; }
    // Makes the OpenGL surface in the given format; true when the
    // surface has a native window.
    bool MakeGLSurface(int number, const QSurfaceFormat &format);

    // What GDI-style drawing on the window paints into: the window's size,
    // white where nothing was drawn yet.
    QImage &DrawingSurface();
    // Shows what was drawn; the paint this causes only shows it.
    void ShowDrawing();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SendSize();

    TWinControl *Control;
    std::unique_ptr<TWindowHandle> WindowHandle;
    TGLSurfaceWindow *GLSurface = nullptr;
    QWidget *GLContainer = nullptr;
    int GLPixelFormat = 0;
    QImage Drawing;
    bool BlitPending = false;
};
