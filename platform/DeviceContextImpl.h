#pragma once

// What a device context holds. Included by the layer's own sources only.

#include <QOpenGLContext>
#include <QPointer>

#include "platform/ControlImpl.h"
#include "platform/WindowDC.h"

struct TDeviceContext {
    // The window; it may go while a device context is still held.
    QPointer<TNativeWidget> Widget;
    HGDIOBJ Pen = nullptr;
    HGDIOBJ Brush = nullptr;
    bool Drawn = false;
    // The context made current on this window last: what SwapBuffers swaps with.
    QPointer<QOpenGLContext> LastContext;

    // The control's side, while the window lives.
    TWinControl::Impl *Window() const
    {
        TNativeWidget *widget = Widget.data();
        TWinControl *control = widget ? widget->Owner() : nullptr;
        return control ? control->WinImpl() : nullptr;
    }
};
