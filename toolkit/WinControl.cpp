// TWinControl: child controls, native windows made on demand, focus, alignment of child controls,
// key messages matched against menu shortcuts, and paints posted at low priority so repeats fold.
#include "toolkit/Control.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <algorithm>

#include "toolkit/qt/ControlImpl.h"
#include "toolkit/Form.h"
#include "toolkit/qt/GLSurfaceWindow.h"
#include "toolkit/Menu.h"
#include "toolkit/qt/WindowEvents.h"

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner), P(new Impl)
{
    // Impl's methods, which hold the window and paint state, reach the control through this back
    // pointer.
    P->Self = this;
}

TWinControl::~TWinControl()
{
    // With the destroying state set first, RemoveControl skips AlignControls, so children leaving
    // one by one below do not make the rest be laid out again.
    MarkDestroying();
    // Child controls go with their parent, each while it is still whole.
    while (!FControls.empty())
        delete FControls.back();
    // The widget's destructor still sends WM_DESTROY to this control, so the window has to go
    // while P exists.
    DestroyHandle();
    delete P;
}

TControl *TWinControl::Controls(int Index) const
{
    if (Index < 0 || Index >= ControlCount())
        return nullptr;
    return FControls[size_t(Index)];
}

// Asking for the handle creates the window, and those of the parents, if there is none yet.
// HandleAllocated answers without that side effect.
HWND TWinControl::Handle()
{
    HandleNeeded();
    return P->Widget ? P->Widget->Handle() : nullptr;
}

bool TWinControl::HandleAllocated() const { return P->Widget != nullptr; }

void TWinControl::HandleNeeded()
{
    if (!P->Widget)
        CreateHandle();
}

// Builds windows from the parent down: the parent's window comes first, since it must be passed to
// the child's constructor, and then each child control's. The early return on an existing window
// lets parent and child call each other here without making a window twice.
void TWinControl::CreateHandle()
{
    if (P->Widget)
        return;
    QWidget *parentWidget = nullptr;
    if (Parent()) {
        Parent()->HandleNeeded();
        if (P->Widget) // the parent made the windows of its children
            return;
        parentWidget = Parent()->P->Widget;
    }
    auto *widget = new TNativeWidget(this, parentWidget);
    // Stored before the steps below need it: PushGeometry does nothing without a widget, and each
    // child's CreateHandle takes its parent widget from here.
    P->Widget = widget;
    // Qt otherwise lets a child widget share the native window of its parent; the attribute gives
    // it one of its own.
    if (parentWidget)
        widget->setAttribute(Qt::WA_NativeWindow);
    P->PushGeometry();
    widget->setEnabled(Enabled());
    for (TControl *control : FControls)
        if (auto *child = dynamic_cast<TWinControl *>(control))
            child->CreateHandle();
    // A top-level window stays hidden here; SetVisible or RecreateWnd shows it.
    if (parentWidget)
        widget->setVisible(Visible());
}

// P->Widget is not cleared here but in Impl::WindowGone. It must be null afterwards, or the
// CreateHandle in RecreateWnd would return at once.
void TWinControl::DestroyHandle()
{
    if (!P->Widget)
        return;
    // The widget's destructor sends WM_DESTROY to this control and to the
    // children whose windows go with it.
    delete P->Widget;
}

void TWinControl::RecreateWnd()
{
    if (!P->Widget)
        return;
    DestroyHandle();
    CreateHandle();
    if (!Parent() && Visible())
        P->Widget->show();
}

void TWinControl::InsertControl(TControl *AControl)
{
    // Without a window here the child gets none either; CreateHandle makes it later by walking
    // this list.
    FControls.push_back(AControl);
    if (auto *child = dynamic_cast<TWinControl *>(AControl))
        if (P->Widget)
            child->CreateHandle();
    AlignControls();
}

void TWinControl::RemoveControl(TControl *AControl)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    if (auto *child = dynamic_cast<TWinControl *>(AControl))
        child->DestroyHandle();
    if (!ComponentState().Contains(csDestroying))
        AlignControls();
}

bool TWinControl::Showing() const { return P->Widget && P->Widget->isVisible(); }

// A window can be showing and yet not exposed, for instance before the window system has first
// mapped it. A GL surface is a window of its own, so its state is the one that counts.
bool TWinControl::Exposed() const
{
    if (!Showing())
        return false;
    if (TGLSurfaceWindow *gl = P->Widget->GLWindow())
        return gl->isExposed();
    QWindow *window = P->Widget->windowHandle();
    return window && window->isExposed();
}

double TWinControl::PixelRatio() const
{
    if (!P->Widget)
        return 1.0;
    // The GL surface's own ratio is the one its buffers are made with.
    if (TGLSurfaceWindow *gl = P->Widget->GLWindow())
        return gl->devicePixelRatio();
    return P->Widget->devicePixelRatioF();
}

namespace {

// The device pixels of a window's buffers: its platform window's geometry is
// in the window system's units, which a Wayland buffer scale multiplies.
// Invalid without a platform window.
QSize DevicePixels(TNativeWidget *widget)
{
    QWindow *window = widget ? widget->GLWindow() : nullptr;
    if (!window && widget)
        window = widget->windowHandle();
    const QPlatformWindow *platform = window ? window->handle() : nullptr;
    if (!platform)
        return QSize();
    const QSize native = platform->geometry().size();
    const qreal scale = platform->devicePixelRatio();
    // A platform window of 400 x 300 with a scale of 2 gives 800 x 600 device pixels.
    return QSize(qRound(native.width() * scale), qRound(native.height() * scale));
}

} // namespace

int TWinControl::PixelWidth() const
{
    const QSize size = DevicePixels(P->Widget);
    // Without a platform window the size is estimated from the logical one: a width of 101 at
    // ratio 1.5 gives 152.
    return size.isValid() ? size.width() : qRound(Width() * PixelRatio());
}

int TWinControl::PixelHeight() const
{
    const QSize size = DevicePixels(P->Widget);
    return size.isValid() ? size.height() : qRound(Height() * PixelRatio());
}

bool TWinControl::Focused() const
{
    if (!P->Widget)
        return false;
    QWindow *focus = QGuiApplication::focusWindow();
    // The GL surface takes the focus as a window, not as a widget, so hasFocus would not report
    // it.
    if (TGLSurfaceWindow *gl = P->Widget->GLWindow(); gl && focus == gl)
        return true;
    if (P->Widget->hasFocus())
        return true;
    // A window without a focused widget in it takes the keys itself.
    QWidget *focusWidget = QApplication::focusWidget();
    return focus && focus == P->Widget->windowHandle() && (!focusWidget || focusWidget == P->Widget);
}

void TWinControl::SetFocus()
{
    HandleNeeded();
    if (TGLSurfaceWindow *gl = P->Widget->GLWindow()) {
        // This is a request to the window system, so Focused may still be false right after the
        // call.
        gl->requestActivate();
        return;
    }
    P->Widget->activateWindow();
    P->Widget->setFocus(Qt::OtherFocusReason);
}

unsigned long TWinControl::NativeWindowId() const
{
    if (!P->Widget)
        return 0;
    return static_cast<unsigned long>(P->Widget->winId());
}

void TWinControl::BoundsChanged()
{
    // While PullGeometry runs this does nothing, so a size that came from the window is not
    // written back to it. The children are aligned in either case.
    P->PushGeometry();
    AlignControls();
}

void TWinControl::SetVisible(bool Value)
{
    TControl::SetVisible(Value);
    // Under a parent without a window nothing is made yet; the parent's CreateHandle will do it.
    if (Value && !P->Widget && (!Parent() || Parent()->HandleAllocated()))
        CreateHandle();
    if (P->Widget)
        P->Widget->setVisible(Value);
}

void TWinControl::SetEnabled(bool Value)
{
    TControl::SetEnabled(Value);
    if (P->Widget)
        P->Widget->setEnabled(Value);
}

void TWinControl::Invalidate()
{
    if (!P->Widget)
        return;
    P->Invalid = true;
    P->PostPaint();
}

void TWinControl::Update()
{
    // Paints now instead of waiting for the posted request. That request still arrives, but finds
    // Invalid cleared and does nothing unless the control was invalidated again.
    if (P->Invalid && Showing())
        P->PaintNow();
}

void TWinControl::ClientToScreen(int &X, int &Y) const
{
    if (!P->Widget) {
        TControl::ClientToScreen(X, Y);
        return;
    }
    const QPoint global = P->Widget->mapToGlobal(QPoint(X, Y));
    X = global.x();
    Y = global.y();
}

void TWinControl::ScreenToClient(int &X, int &Y) const
{
    if (!P->Widget) {
        TControl::ScreenToClient(X, Y);
        return;
    }
    const QPoint local = P->Widget->mapFromGlobal(QPoint(X, Y));
    X = local.x();
    Y = local.y();
}

// Each aligned control takes a strip off the remaining rectangle, in the order of the passes and
// then of FControls. In a client area of 800 x 600, a top control 30 high, a bottom one 20 high
// and a left one 200 wide leave the alClient control 600 x 550 at (200, 30).
void TWinControl::AlignControls()
{
    // SetBounds on a child can lead back here; a nested run would lay out the controls in the
    // middle of this one.
    if (P->Aligning)
        return;
    P->Aligning = true;
    int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl *control : FControls) {
            if (!control->Visible() || control->Align() != pass)
                continue;
            const int w = control->Width(), h = control->Height();
            switch (pass) {
            case alTop:
                control->SetBounds(left, top, right - left, h);
                // The height is read again because the control may not have taken exactly the size
                // it was given.
                top += control->Height();
                break;
            case alBottom:
                control->SetBounds(left, bottom - h, right - left, h);
                bottom -= control->Height();
                break;
            case alLeft:
                control->SetBounds(left, top, w, bottom - top);
                left += control->Width();
                break;
            case alRight:
                control->SetBounds(right - w, top, w, bottom - top);
                right -= control->Width();
                break;
            default:
                // The rectangle is not reduced, so several alClient controls lie on top of each
                // other.
                control->SetBounds(left, top, right - left, bottom - top);
                break;
            }
        }
    }
    P->Aligning = false;
}

void TWinControl::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_PAINT:
        // Nothing to draw by default; the window counts as drawn.
        P->Invalid = false;
        Message.Result = 0;
        break;
    case WM_ERASEBKGND:
        // The toolkit fills the background of plain windows itself.
        Message.Result = 1;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        HandleKeyMessage(Message);
        break;
    case WM_CLOSE:
        // Closing only hides the window; the control and its handle stay.
        Hide();
        break;
    default:
        TControl::Dispatch(Message);
        break;
    }
}

void TWinControl::HandleKeyMessage(TMessage &Message)
{
    uint16_t key = uint16_t(Message.WParam);
    const TShiftState shift = TShiftState(Message.LParam);
    if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) {
        const TShortCut value = ShortCut(key, shift);
        // scNone is the value of menu items without a shortcut, so it must not be looked up.
        // Shortcuts are tried on key presses only, and before OnKeyDown, which does not run when a
        // menu takes the key.
        if (value != scNone && IsMenuKey(value)) {
            Message.Result = 1;
            return;
        }
        if (FOnKeyDown)
            FOnKeyDown(this, key, shift);
    } else if (FOnKeyUp) {
        FOnKeyUp(this, key, shift);
    }
}

// The form is asked first, then the popup menus from this control outwards through its parents;
// the first match ends the search. A disabled item counts as a match too.
bool TWinControl::IsMenuKey(TShortCut Value)
{
    if (TForm *form = GetParentForm(this))
        if (form->IsShortCut(Value))
            return true;
    for (TControl *control = this; control; control = control->Parent())
        if (TPopupMenu *menu = control->PopupMenu())
            if (menu->IsShortCut(Value))
                return true;
    return false;
}

void TWinControl::Impl::PostPaint()
{
    if (PaintPosted || !Widget)
        return;
    PaintPosted = true;
    // Low priority: the paint waits until other pending events are done,
    // and repeated requests fold into this one.
    QCoreApplication::postEvent(Widget, new QEvent(WindowEvents::PaintRequestType()), Qt::LowEventPriority);
}

void TWinControl::Impl::PaintNow()
{
    // A handler that calls Update while painting must not start a second paint inside the first.
    if (InPaint || !Widget)
        return;
    InPaint = true;
    // Cleared before the handlers run, so that an Invalidate from the erase step is not lost when
    // the flag is reset.
    Invalid = false;
    WindowEvents::Notify(Self, WM_ERASEBKGND);
    // The erase handler may have destroyed the window, in which case WindowGone has cleared
    // Widget.
    if (Widget)
        WindowEvents::Notify(Self, WM_PAINT);
    InPaint = false;
}

void TWinControl::Impl::PaintRequestArrived()
{
    // Reset before painting, so an Invalidate made during the paint can post a new request.
    PaintPosted = false;
    if (Invalid && Self->Showing())
        PaintNow();
}

void TWinControl::Impl::WindowGone()
{
    Widget = nullptr;
    Invalid = false;
    // Qt drops events posted to a deleted widget, so the request will never arrive. Left set, the
    // flag would keep PostPaint from posting to the next window.
    PaintPosted = false;
}

void TWinControl::Impl::PushGeometry()
{
    // SettingGeometry is shared with PullGeometry: whichever direction starts first blocks the
    // other, so control and window do not echo each other's changes.
    if (!Widget || SettingGeometry)
        return;
    SettingGeometry = true;
    Widget->setGeometry(Self->FLeft, Self->FTop, Self->FWidth, Self->FHeight);
    SettingGeometry = false;
}

void TWinControl::Impl::PullGeometry()
{
    if (!Widget || SettingGeometry)
        return;
    const QRect r = Widget->geometry();
    SettingGeometry = true;
    Self->SetBounds(r.x(), r.y(), r.width(), r.height());
    SettingGeometry = false;
}
