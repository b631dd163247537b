// What a device context holds (window, selected objects, last GL context), for the layer's own
// sources only; the window may go while a device context is still held.
#pragma once

// What a device context holds. Included by the layer's own sources only.

#include <QOpenGLContext>
#include <QPointer>

#include "toolkit/qt/NativeWidget.h"
#include "toolkit/WindowDC.h"

struct TDeviceContext {
    // The window; it may go while a device context is still held.
    QPointer<TNativeWidget> Widget;
    HGDIOBJ Pen = nullptr;
    HGDIOBJ Brush = nullptr;
    bool Drawn = false;
    // The context made current on this window last: what SwapBuffers swaps with.
    QPointer<QOpenGLContext> LastContext;

    // The window, while it lives and belongs to its control.
    TNativeWidget *Window() const
    {
        TNativeWidget *widget = Widget.data();
        return widget && widget->Owner() ? widget : nullptr;
    }
};
