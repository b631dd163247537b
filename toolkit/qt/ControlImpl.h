// The toolkit side of TWinControl, for the layer's own sources only: the window handle record and
// the paint and geometry bookkeeping kept across a native window's life.
#pragma once

// The toolkit side of TWinControl. Included by the layer's own sources only.

#include "toolkit/Control.h"
#include "toolkit/qt/NativeWidget.h"

// What an HWND points at: one per native window, gone with it.
struct TWindowHandle {
    TWinControl *Control = nullptr;
};

// What the control keeps about its native window across the window's life;
// what belongs to one window (its handle, GL surface and drawing) lives in
// the TNativeWidget and goes with it.
struct TWinControl::Impl {
    TWinControl *Self = nullptr;
    TNativeWidget *Widget = nullptr;

    bool Invalid = false;     // a paint is due
    bool PaintPosted = false; // a paint request is in the event queue
    bool InPaint = false;
    bool SettingGeometry = false;
    bool Aligning = false;

    // Erase, then paint, now.
    void PaintNow();
    void PostPaint();
    // The paint request posted by PostPaint has come out of the queue.
    void PaintRequestArrived();
    // The window has gone: what was pending for it goes too.
    void WindowGone();

    // Geometry flows one way at a time: the control's bounds to the window,
    // or the window's (moved or resized by the user) to the control. A
    // change never echoes back to where it came from.
    void PushGeometry();
    void PullGeometry();
};
