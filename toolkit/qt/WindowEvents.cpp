// Turns Qt key and mouse events into window messages with Windows shift states and packing, and
// delivers messages so an exception from a handler is shown rather than escaping.
#include "toolkit/qt/WindowEvents.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "toolkit/Application.h"
#include "toolkit/Control.h"

namespace WindowEvents {

namespace {

// Tests each modifier and button on its own and joins the matches, so Ctrl and Shift with the left
// button held give ssCtrl | ssShift | ssLeft. Modifiers and buttons without a table row, such as
// the keypad flag, are dropped.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    static const struct {
        Qt::KeyboardModifier Modifier;
        TShiftState Shift;
    } modifierShifts[] = {
        {Qt::ShiftModifier, ssShift}, {Qt::ControlModifier, ssCtrl}, {Qt::AltModifier, ssAlt}, {Qt::MetaModifier, ssMeta}};
    static const struct {
        Qt::MouseButton Button;
        TShiftState Shift;
    } buttonShifts[] = {{Qt::LeftButton, ssLeft}, {Qt::RightButton, ssRight}, {Qt::MiddleButton, ssMiddle}};
    TShiftState shift = 0;
    for (const auto &m : modifierShifts)
        if (modifiers & m.Modifier)
            shift |= m.Shift;
    for (const auto &b : buttonShifts)
        if (buttons & b.Button)
            shift |= b.Shift;
    return shift;
}

void Key(TWinControl *control, QKeyEvent *event, bool down)
{
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    const uint16_t key = VirtualKeyFromToolkitKey(event->key(), keypad);
    // A key with no virtual key code sends no message, yet Input still reports the event as
    // handled.
    if (key == 0)
        return;
    const TShiftState shift = ShiftStateOf(event->modifiers(), Qt::NoButton);
    TMessage message;
    // Alt alone decides on the SYS messages, whatever other modifiers are held.
    if (shift & ssAlt)
        message.Msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    else
        message.Msg = down ? WM_KEYDOWN : WM_KEYUP;
    message.WParam = key;
    // Key messages carry the shift state in LParam, since WParam holds the key; mouse messages
    // carry it in WParam.
    message.LParam = intptr_t(shift);
    Deliver(control, message);
}

void Mouse(TWinControl *control, QMouseEvent *event)
{
    static const unsigned downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const unsigned ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const unsigned doubles[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    unsigned msg = 0;
    const Qt::MouseButton button = event->button();
    // The index matches the column order of the three tables: left, right, middle. Other buttons
    // also land on 0, so the button check after the switch must stay, or a side button would act
    // as the left one.
    const int index = button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0;
    switch (event->type()) {
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    case QEvent::MouseButtonPress: msg = downs[index]; break;
    case QEvent::MouseButtonRelease: msg = ups[index]; break;
    case QEvent::MouseButtonDblClick: msg = doubles[index]; break;
    default: return;
    }
    if (msg != WM_MOUSEMOVE && button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)
        return;
    const QPointF position = event->position();
    TMessage message;
    message.Msg = msg;
    // Qt's buttons() is the state after the event: a left press includes ssLeft, the left release
    // does not.
    message.WParam = ShiftStateOf(event->modifiers(), event->buttons());
    message.LParam = MakePointParam(int(position.x()), int(position.y()));
    Deliver(control, message);
}

void Wheel(TWinControl *control, QWheelEvent *event)
{
    // Vertical turns only; a touchpad's pixel scrolling comes with an angle
    // too.
    const int delta = event->angleDelta().y();
    // A purely horizontal turn ends here without a message.
    if (delta == 0)
        return;
    const QPointF position = event->position();
    TMessage message;
    message.Msg = WM_MOUSEWHEEL;
    message.WParam = MakeWheelParam(ShiftStateOf(event->modifiers(), event->buttons()), delta);
    message.LParam = MakePointParam(int(position.x()), int(position.y()));
    Deliver(control, message);
}

} // namespace

// The type is registered on the first call and kept, so the code that posts a paint request and
// the widget that receives it compare the same number.
QEvent::Type PaintRequestType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// The control must not be null. Exceptions stop here because Qt's event dispatch is not built to
// be unwound, and because TNativeWidget's destructor sends WM_DESTROY this way, where an escaping
// exception would end the process.
void Deliver(TWinControl *control, TMessage &message)
{
    try {
        control->WndProc(message);
    } catch (...) {
        Application->HandleException(control);
    }
}

void Notify(TWinControl *control, unsigned msg)
{
    TMessage message;
    message.Msg = msg;
    Deliver(control, message);
}

bool IsMouse(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

// Sorts an event to Key, Wheel or Mouse, which build the message and hand it to Deliver. True
// means the caller must not pass the event on to Qt's own handling; that holds for every key and
// mouse event, even when the control is null and no message is sent.
bool Input(TWinControl *control, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // Qt offers an ignored key or mouse event to the parent widget, which could then handle
        // the same input again.
        event->accept();
        if (control)
            Key(control, static_cast<QKeyEvent *>(event), type == QEvent::KeyPress);
        return true;
    }
    // The casts below rely on IsMouse: each type it lists, apart from Wheel, must arrive as a
    // QMouseEvent.
    if (IsMouse(event)) {
        event->accept();
        if (control && type == QEvent::Wheel)
            Wheel(control, static_cast<QWheelEvent *>(event));
        else if (control)
            Mouse(control, static_cast<QMouseEvent *>(event));
        return true;
    }
    return false;
}

} // namespace WindowEvents
