/*
 * Runs a tree of message-driven controls on top of Qt widgets. TNativeWidget and TGLSurfaceWindow
 * receive toolkit events, the WindowEvents functions turn them into TMessage records, and Deliver
 * hands those to the control's WndProc, from where Dispatch leads to the handlers and the On...
 * callbacks. Geometry flows both ways between control and widget, with the shared SettingGeometry
 * flag stopping one side's change from echoing back. Painting is deferred: Invalidate marks the
 * control and posts one request, and PaintNow later sends erase and paint. Native windows are made
 * on demand, parents before children, and a control can outlive its window and get another.
 */
#include "platform/Control.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/Application.h"
#include "platform/ControlImpl.h"
#include "platform/Form.h"
#include "platform/Menu.h"

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent *AOwner) : TComponent(AOwner) {}

// By now a windowed control has lost its TWinControl part, so the dynamic_cast in the parent's
// RemoveControl yields null and only the list entry goes. The native window was already destroyed
// in ~TWinControl.
TControl::~TControl()
{
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    if (FParent)
        FParent->RemoveControl(this);
}

// FParent must hold the new parent before InsertControl runs, because that may call CreateHandle,
// which reads Parent() to find the parent widget. Leaving the old parent first also destroys a
// native window made inside it. Null simply detaches the control.
void TControl::SetParent(TWinControl *AParent)
{
    if (AParent == FParent || AParent == this)
        return;
    if (FParent)
        FParent->RemoveControl(this);
    FParent = AParent;
    if (FParent)
        FParent->InsertControl(this);
}

// Negative sizes become 0, so a width of -5 is stored as 0. The return on unchanged bounds keeps a
// repeated layout from causing further work, since RequestAlign leads through the parent's
// AlignControls back to this method.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    BoundsChanged();
    // Last, so an aligned control that the parent places differently ends
    // with the parent's bounds.
    RequestAlign();
}

void TControl::SetAlign(TAlign Value)
{
    if (FAlign == Value)
        return;
    FAlign = Value;
    RequestAlign();
}

void TControl::RequestAlign()
{
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
}

// The parent realigns whatever this control's own alignment is. Hidden controls are skipped in the
// layout, so hiding a top-aligned one gives its strip back to the others.
void TControl::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    if (FParent)
        FParent->AlignControls();
}

void TControl::SetPopupMenu(TPopupMenu *Value)
{
    if (FPopupMenu == Value)
        return;
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (FPopupMenu)
        FPopupMenu->FreeNotification(this);
}

// The menu may be freed before this control; clearing the pointer here keeps the destructor and
// HandleContextMenu from using a dead object. SetPopupMenu registers for this notice.
void TControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

void TControl::Invalidate()
{
    if (FParent)
        FParent->Invalidate();
}

void TControl::Update()
{
    if (FParent)
        FParent->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

// Without a window of its own, the control adds its offset and lets the parent continue. At (10,
// 20), the point (3, 4) becomes (13, 24) in the parent's coordinates. An ancestor that has a
// widget ends the climb by letting the toolkit map the rest.
void TControl::ClientToScreen(int &X, int &Y) const
{
    X += FLeft;
    Y += FTop;
    if (FParent)
        FParent->ClientToScreen(X, Y);
}

void TControl::ScreenToClient(int &X, int &Y) const
{
    X -= FLeft;
    Y -= FTop;
    if (FParent)
        FParent->ScreenToClient(X, Y);
}

// Runs the message to completion before returning, without the event queue and without the
// exception barrier of WindowEvents::Deliver, so an exception from a handler reaches the caller.
intptr_t TControl::Perform(unsigned Msg, uintptr_t WParam, intptr_t LParam)
{
    TMessage message;
    message.Msg = Msg;
    message.WParam = WParam;
    message.LParam = LParam;
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage &Message) { Dispatch(Message); }

void TControl::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        HandleMouseMessage(Message);
        break;
    case WM_CONTEXTMENU:
        HandleContextMenu(Message);
        break;
    default:
        DefaultHandler(Message);
        break;
    }
}

void TControl::DefaultHandler(TMessage &) {}

void TControl::Click()
{
    if (FOnClick)
        FOnClick(this);
}

// WParam carries a TShiftState and LParam a packed point in client coordinates, as
// WindowEvents::Mouse fills them in.
void TControl::HandleMouseMessage(TMessage &Message)
{
    const int x = PointParamX(Message.LParam);
    const int y = PointParamY(Message.LParam);
    const TShiftState shift = TShiftState(Message.WParam);
    TMouseButton button = mbLeft;
    switch (Message.Msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: button = mbRight; break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: button = mbMiddle; break;
    default: break;
    }
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        if (FOnMouseMove)
            FOnMouseMove(this, shift, x, y);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (Message.Msg == WM_LBUTTONDOWN)
            FMouseDownLeft = true;
        if (FOnMouseDown)
            FOnMouseDown(this, button, shift, x, y);
        break;
    // A double click arrives in place of the second press. It does not set FMouseDownLeft, so the
    // release that follows gives no second Click: the order is down, up with Click, double click,
    // up.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (Message.Msg == WM_LBUTTONDBLCLK && FOnDblClick)
            FOnDblClick(this);
        if (FOnMouseDown)
            FOnMouseDown(this, button, shift | ssDouble, x, y);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        // The flag is read and cleared before OnMouseUp runs, so the handler already sees the
        // press as finished. A click also needs the release inside the control: with a width of
        // 100, x = 99 counts and x = 100 does not.
        const bool click = Message.Msg == WM_LBUTTONUP && FMouseDownLeft;
        if (Message.Msg == WM_LBUTTONUP)
            FMouseDownLeft = false;
        if (FOnMouseUp)
            FOnMouseUp(this, button, shift, x, y);
        if (click && x >= 0 && y >= 0 && x < FWidth && y < FHeight)
            Click();
        if (Message.Msg == WM_RBUTTONUP) {
            // The release of the right button asks for the context menu,
            // at the pointer's position on the screen.
            int sx = x, sy = y;
            ClientToScreen(sx, sy);
            Perform(WM_CONTEXTMENU, 0, MakePointParam(sx, sy));
        }
        break;
    }
    default: break;
    }
}

// LParam is in screen coordinates, so the same message can climb from parent to parent without
// conversion. The first control with an automatic menu shows it and sets Result to 1. If none has
// one, the climb ends at the top with Result untouched.
void TControl::HandleContextMenu(TMessage &Message)
{
    TPopupMenu *menu = GetPopupMenu();
    if (menu && menu->AutoPopup() && !ComponentState().Contains(csDesigning)) {
        menu->SetPopupComponent(this);
        menu->Popup(PointParamX(Message.LParam), PointParamY(Message.LParam));
        Message.Result = 1;
        return;
    }
    // Without a menu of its own, the request goes to the parent.
    if (FParent)
        FParent->WndProc(Message);
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner), P(new Impl)
{
    P->Self = this;
}

TWinControl::~TWinControl()
{
    // Must come first: RemoveControl checks csDestroying and then skips realigning children that
    // are about to be deleted too.
    MarkDestroying();
    // Child controls go with their parent, each while it is still whole.
    while (!FControls.empty())
        delete FControls.back();
    // Has to precede the delete of P, since the widget's destructor reads and resets the fields of
    // Impl. A WM_DESTROY sent from here reaches only this class's handling, because derived parts
    // of the object are already gone.
    DestroyHandle();
    delete P;
}

TControl *TWinControl::Controls(int Index) const
{
    if (Index < 0 || Index >= ControlCount())
        return nullptr;
    return FControls[size_t(Index)];
}

HWND TWinControl::Handle()
{
    HandleNeeded();
    return P->Handle;
}

bool TWinControl::HandleAllocated() const { return P->Widget != nullptr; }

void TWinControl::HandleNeeded()
{
    if (!P->Widget)
        CreateHandle();
}

// Makes the window for this control and, recursively, for its windowed children. The parent's
// window comes first, and making it may already create this one through the parent's own loop,
// hence the second check of P->Widget.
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
    // Set before the children are created: their CreateHandle calls HandleNeeded on this control,
    // which must find the widget in place.
    P->Widget = widget;
    P->Handle = new TWindowHandle{this};
    if (parentWidget)
        widget->setAttribute(Qt::WA_NativeWindow);
    // While the flag is set, resize and move events do not write the widget's geometry back into
    // the control's bounds.
    P->SettingGeometry = true;
    widget->setGeometry(FLeft, FTop, FWidth, FHeight);
    P->SettingGeometry = false;
    widget->setEnabled(Enabled());
    for (TControl *control : FControls)
        if (auto *child = dynamic_cast<TWinControl *>(control))
            child->CreateHandle();
    // Only child windows take their visibility here. A top-level window is shown by SetVisible or
    // RecreateWnd.
    if (parentWidget)
        widget->setVisible(Visible());
}

void TWinControl::DestroyHandle()
{
    if (!P->Widget)
        return;
    // The widget's destructor sends WM_DESTROY to this control and to the
    // children whose windows go with it.
    delete P->Widget;
}

// Does nothing when there is no window yet. CreateHandle restores the visibility of a child
// window, so only a top-level one has to be shown again here.
void TWinControl::RecreateWnd()
{
    if (!P->Widget)
        return;
    DestroyHandle();
    CreateHandle();
    if (!Parent() && Visible())
        P->Widget->show();
}

// If this control has no window yet, the child gets none either; it follows when CreateHandle
// walks FControls.
void TWinControl::InsertControl(TControl *AControl)
{
    FControls.push_back(AControl);
    if (auto *child = dynamic_cast<TWinControl *>(AControl))
        if (P->Widget)
            child->CreateHandle();
    AlignControls();
}

// The child's native window lives inside this control's widget, so it is destroyed along with the
// link. The child object itself stays alive and belongs to whoever removed it or is deleting it.
void TWinControl::RemoveControl(TControl *AControl)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    if (auto *child = dynamic_cast<TWinControl *>(AControl))
        child->DestroyHandle();
    if (!ComponentState().Contains(csDestroying))
        AlignControls();
}

bool TWinControl::Showing() const { return P->Widget && P->Widget->isVisible(); }

bool TWinControl::Exposed() const
{
    if (!Showing())
        return false;
    if (P->GLWindow)
        return P->GLWindow->isExposed();
    QWindow *window = P->Widget->windowHandle();
    return window && window->isExposed();
}

// With an OpenGL surface, the keyboard focus may sit on that separate QWindow, which the widget's
// hasFocus() does not report, so it is compared first.
bool TWinControl::Focused() const
{
    if (!P->Widget)
        return false;
    QWindow *focus = QGuiApplication::focusWindow();
    if (P->GLWindow && focus == P->GLWindow)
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
    if (P->GLWindow) {
        P->GLWindow->requestActivate();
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

// When the change came from the widget itself, SettingGeometry is already set and the geometry is
// not sent back to it. The children are realigned in both cases.
void TWinControl::BoundsChanged()
{
    if (P->Widget && !P->SettingGeometry) {
        P->SettingGeometry = true;
        P->Widget->setGeometry(FLeft, FTop, FWidth, FHeight);
        P->SettingGeometry = false;
    }
    AlignControls();
}

// The base call comes first because CreateHandle reads Visible(). A top-level control gets its
// window the first time it is shown, while a child without one waits until its parent has a
// window.
void TWinControl::SetVisible(bool Value)
{
    TControl::SetVisible(Value);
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

// Paints at once instead of waiting for the posted request. That request still arrives, finds
// Invalid cleared and does nothing, unless something invalidated the control again.
void TWinControl::Update()
{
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

// Each pass takes strips off the remaining rectangle, so top and bottom get the full width and
// left and right share what lies between. In a 200 by 100 client area, a top control 20 high and a
// left one 50 wide leave (50, 20) with size 150 by 80 for alClient. Several alClient controls get
// the same rectangle. The Aligning flag stops the recursion that SetBounds would start through
// RequestAlign.
void TWinControl::AlignControls()
{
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
                // The height is read back after SetBounds, so a control that settles on another
                // height still leaves the right space for the next one.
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
                control->SetBounds(left, top, right - left, bottom - top);
                break;
            }
        }
    }
    P->Aligning = false;
}

// Handles what only a windowed control knows and passes the rest, mouse messages included, to
// TControl::Dispatch. WM_CLOSE merely hides the window; the control and its widget stay.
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
        Hide();
        break;
    default:
        TControl::Dispatch(Message);
        break;
    }
}

// Menu shortcuts are tried before OnKeyDown, and a match consumes the key with Result 1, so the
// handler never sees it. Key releases are not matched against menus. LParam holds a TShiftState
// here, as WindowEvents::Key packs it.
void TWinControl::HandleKeyMessage(TMessage &Message)
{
    uint16_t key = uint16_t(Message.WParam);
    const TShiftState shift = TShiftState(Message.LParam);
    if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) {
        const TShortCut value = ShortCut(key, shift);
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

// The form is asked first, then the popup menus from this control up through its parents, so a
// nearer popup menu wins over an outer one.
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

// Gives null when the topmost control is not a TForm, for instance for a control not yet placed on
// a form.
TForm *GetParentForm(const TControl *Control)
{
    const TControl *top = Control;
    while (top && top->Parent())
        top = top->Parent();
    return dynamic_cast<TForm *>(const_cast<TControl *>(top));
}

// ---------------------------------------------------------------------------
// The toolkit side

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
    // A handler that calls Update during its own paint would otherwise recurse. Deliver catches
    // exceptions, so InPaint is reset even when a handler throws.
    if (InPaint || !Widget)
        return;
    InPaint = true;
    Invalid = false;
    TMessage erase;
    erase.Msg = WM_ERASEBKGND;
    WindowEvents::Deliver(Self, erase);
    // The erase handler may have destroyed the window, which sets Widget to null; then no WM_PAINT
    // is sent.
    if (Widget) {
        TMessage paint;
        paint.Msg = WM_PAINT;
        WindowEvents::Deliver(Self, paint);
    }
    InPaint = false;
}

TNativeWidget::TNativeWidget(TWinControl *control, QWidget *parent) : QWidget(parent), Control(control) {}

// WM_DESTROY goes out while Widget and Handle are still valid, so a handler can release what
// depends on them. Only then are the window-related fields reset, leaving the control ready for a
// new CreateHandle. The base destructor deletes child widgets afterwards, so a parent gets the
// message before its children.
TNativeWidget::~TNativeWidget()
{
    if (!Control)
        return;
    TWinControl *control = Control;
    TWinControl::Impl *p = control->WinImpl();
    if (p->GLWindow)
        p->GLWindow->Detach();
    TMessage message;
    message.Msg = WM_DESTROY;
    WindowEvents::Deliver(control, message);
    Control = nullptr;
    delete p->Handle;
    p->Handle = nullptr;
    p->Widget = nullptr;
    p->GLWindow = nullptr;
    p->GLContainer = nullptr;
    p->PixelFormat = 0;
    p->Surface = QImage();
    p->BlitPending = false;
    p->Invalid = false;
    // Qt discards the events still posted to a destroyed object. If this stayed true, PostPaint
    // would wait for a request that never comes and a recreated window would not be repainted.
    p->PaintPosted = false;
}

static unsigned SizeKind(const QWidget *widget)
{
    if (widget->isMaximized())
        return 2; // SIZE_MAXIMIZED
    if (widget->isMinimized())
        return 1; // SIZE_MINIMIZED
    return 0;     // SIZE_RESTORED
}

bool TNativeWidget::event(QEvent *event)
{
    if (event->type() == WindowEvents::PaintRequestType()) {
        if (Control) {
            TWinControl::Impl *p = Control->WinImpl();
            // Cleared before painting, so an Invalidate made during the paint can post a new
            // request.
            p->PaintPosted = false;
            if (p->Invalid && Control->Showing())
                p->PaintNow();
        }
        return true;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Taken here, before the widget's own handling of Tab and the like.
        if (Control)
            WindowEvents::Key(Control, static_cast<QKeyEvent *>(event), event->type() == QEvent::KeyPress);
        return true;
    default:
        return QWidget::event(event);
    }
}

void TNativeWidget::paintEvent(QPaintEvent *)
{
    if (!Control)
        return;
    TWinControl::Impl *p = Control->WinImpl();
    // The toolkit asks for this window's pixels. What GDI-style drawing made
    // is shown now; unless this paint only shows such drawing, the control
    // gets a WM_PAINT of its own, outside the toolkit's painting.
    if (p->BlitPending)
        p->BlitPending = false;
    else
        Control->Invalidate();
    if (!p->Surface.isNull()) {
        QPainter painter(this);
        painter.drawImage(0, 0, p->Surface);
    }
}

void TNativeWidget::resizeEvent(QResizeEvent *)
{
    if (!Control)
        return;
    TWinControl::Impl *p = Control->WinImpl();
    if (p->GLContainer)
        p->GLContainer->setGeometry(rect());
    // The drawing surface must match the widget's size. The old pixels are not carried over; the
    // new image starts white until something draws again.
    if (!p->Surface.isNull() && p->Surface.size() != size()) {
        QImage resized(size(), QImage::Format_RGB32);
        resized.fill(Qt::white);
        p->Surface = resized;
    }
    // Reached when the toolkit or the user changed the size. The flag makes BoundsChanged store
    // the new bounds without calling setGeometry on this widget again.
    if (!p->SettingGeometry) {
        const QRect r = geometry();
        p->SettingGeometry = true;
        Control->SetBounds(r.x(), r.y(), r.width(), r.height());
        p->SettingGeometry = false;
    }
    TMessage message;
    message.Msg = WM_SIZE;
    message.WParam = SizeKind(this);
    message.LParam = MakePointParam(width(), height());
    WindowEvents::Deliver(Control, message);
}

// Only records the new position in the control; unlike a resize, a move sends no message.
void TNativeWidget::moveEvent(QMoveEvent *)
{
    if (!Control)
        return;
    TWinControl::Impl *p = Control->WinImpl();
    if (p->SettingGeometry)
        return;
    const QRect r = geometry();
    p->SettingGeometry = true;
    Control->SetBounds(r.x(), r.y(), r.width(), r.height());
    p->SettingGeometry = false;
}

void TNativeWidget::closeEvent(QCloseEvent *event)
{
    // The control decides (WM_CLOSE); the window only goes if it hides itself.
    event->ignore();
    if (!Control)
        return;
    TMessage message;
    message.Msg = WM_CLOSE;
    WindowEvents::Deliver(Control, message);
}

// Minimizing, maximizing and restoring are reported as WM_SIZE even if no resize event comes with
// them, so a handler may see the same size twice.
void TNativeWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!Control || event->type() != QEvent::WindowStateChange)
        return;
    TMessage message;
    message.Msg = WM_SIZE;
    message.WParam = SizeKind(this);
    message.LParam = MakePointParam(width(), height());
    WindowEvents::Deliver(Control, message);
}

void TNativeWidget::mousePressEvent(QMouseEvent *event)
{
    if (Control)
        WindowEvents::Mouse(Control, event);
}

void TNativeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (Control)
        WindowEvents::Mouse(Control, event);
}

void TNativeWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (Control)
        WindowEvents::Mouse(Control, event);
}

void TNativeWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (Control)
        WindowEvents::Mouse(Control, event);
}

TGLSurfaceWindow::TGLSurfaceWindow(TWinControl *control) : Control(control)
{
    // The surface type has to be chosen before the platform window is created, so it belongs in
    // the constructor.
    setSurfaceType(QSurface::OpenGLSurface);
}

bool TGLSurfaceWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // An open popup menu takes the keys (Escape, arrows, accelerators).
        // On X11 it grabs the keyboard; on Wayland the keys keep coming to
        // the focused window, and this one is no widget window that would
        // hand them on.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            QCoreApplication::sendEvent(popup->focusWidget() ? popup->focusWidget() : popup, event);
            return true;
        }
        if (Control)
            WindowEvents::Key(Control, static_cast<QKeyEvent *>(event), event->type() == QEvent::KeyPress);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (Control)
            WindowEvents::Mouse(Control, static_cast<QMouseEvent *>(event));
        return true;
    default:
        return QWindow::event(event);
    }
}

// Qt also calls this when the window stops being exposed, and then there is nothing to paint.
void TGLSurfaceWindow::exposeEvent(QExposeEvent *)
{
    if (Control && isExposed())
        Control->Invalidate();
}

namespace WindowEvents {

QEvent::Type PaintRequestType()
{
    // The static keeps one registered number for the whole run. Registering on each call would
    // give a new number each time, and TNativeWidget::event would not recognize the posted
    // request.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void Deliver(TWinControl *control, TMessage &message)
{
    try {
        control->WndProc(message);
    } catch (...) {
        Application->HandleException(control);
    }
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::MetaModifier)
        shift |= ssMeta;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

// The event is accepted even when the key has no virtual key code, in which case no message is
// sent. Alt selects the system variants, so Alt+F4 arrives as WM_SYSKEYDOWN. Mouse buttons are
// left out of the shift state.
void Key(TWinControl *control, QKeyEvent *event, bool down)
{
    event->accept();
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    const uint16_t key = VirtualKeyFromToolkitKey(event->key(), keypad);
    if (key == 0)
        return;
    const TShiftState shift = ShiftStateOf(event->modifiers(), Qt::NoButton);
    TMessage message;
    if (shift & ssAlt)
        message.Msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    else
        message.Msg = down ? WM_KEYDOWN : WM_KEYUP;
    message.WParam = key;
    message.LParam = intptr_t(shift);
    Deliver(control, message);
}

void Mouse(TWinControl *control, QMouseEvent *event)
{
    event->accept();
    static const unsigned downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const unsigned ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const unsigned doubles[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    unsigned msg = 0;
    const Qt::MouseButton button = event->button();
    const int index = button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0;
    switch (event->type()) {
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    case QEvent::MouseButtonPress: msg = downs[index]; break;
    case QEvent::MouseButtonRelease: msg = ups[index]; break;
    case QEvent::MouseButtonDblClick: msg = doubles[index]; break;
    default: return;
    }
    // Other buttons fell through to index 0 above; without this check a side button would be
    // reported as the left one. Moves pass, as they carry no button of their own.
    if (msg != WM_MOUSEMOVE && button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)
        return;
    const QPointF position = event->position();
    TMessage message;
    message.Msg = msg;
    // buttons() gives the state after the event, so a left press includes ssLeft while the left
    // release does not.
    message.WParam = ShiftStateOf(event->modifiers(), event->buttons());
    // Fractions of a pixel are cut off toward zero: 12.7 becomes 12.
    message.LParam = MakePointParam(int(position.x()), int(position.y()));
    Deliver(control, message);
}

} // namespace WindowEvents
