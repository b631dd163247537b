// Toolkit events to control messages, shared by the native widget and the GL surface; for the
// layer's own sources only.
#pragma once

// Toolkit events to control messages, shared by the native widget and the GL
// surface. Included by the layer's own sources only.

#include <QEvent>

#include "toolkit/Keys.h"
#include "toolkit/Messages.h"

class TWinControl;

namespace WindowEvents {
// The registered event type of a paint request.
QEvent::Type PaintRequestType();
// Delivers a message to a control; an exception escaping a handler is
// shown by the application object and goes no further.
void Deliver(TWinControl *control, TMessage &message);
// Sends a control a message that carries nothing.
void Notify(TWinControl *control, unsigned msg);
bool IsMouse(const QEvent *event);
// Key and mouse events become WM_KEY*/WM_*BUTTON*/WM_MOUSEMOVE messages to
// the control (none while it is null). True when the event was one of them,
// which then counts as handled.
bool Input(TWinControl *control, QEvent *event);
} // namespace WindowEvents
