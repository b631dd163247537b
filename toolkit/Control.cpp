// TControl: placement in the parent, message dispatch, mouse messages turned into events, and
// context-menu requests that climb to the parent when a control has no menu of its own.
#include "toolkit/Control.h"

#include <algorithm>

#include "toolkit/Form.h"
#include "toolkit/Menu.h"

// Gives a control its place in a parent and turns raw messages into events. Messages enter at
// WndProc, pass to Dispatch, and from there reach the mouse, wheel or context-menu handling, or
// DefaultHandler. Painting, alignment and screen coordinates are worked out through the parent, as
// is a menu request this control cannot serve. The popup menu is only borrowed, so a free
// notification link accompanies the pointer.
TControl::TControl(TComponent *AOwner) : TComponent(AOwner) {}

TControl::~TControl()
{
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    // Parent and owner are separate links: this undoes the parent's, and the base destructor
    // undoes the owner's.
    if (FParent)
        FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl *AParent)
{
    if (AParent == FParent || AParent == this)
        return;
    if (FParent)
        FParent->RemoveControl(this);
    // Switched between the two calls, so the old parent removes the control while FParent still
    // names it, and the new one inserts it with FParent already set.
    FParent = AParent;
    if (FParent)
        FParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    // Compared after clamping, so a width of -5 on a control of width 0 is no change and triggers
    // neither BoundsChanged nor an alignment.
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

void TControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Runs when the menu is freed, and also when this control owns the menu and RemoveComponent
    // lets it go. The pointer is only compared, since the menu may be partly destroyed by then.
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

void TControl::ClientToScreen(int &X, int &Y) const
{
    // Point (5, 5) in a control at (10, 20) becomes (15, 25) in the parent's client area, and the
    // parent converts it further. Without a parent, the control's own position counts as a screen
    // position.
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
    case WM_MOUSEWHEEL:
        // WParam carries both shift state and wheel delta here. Without a handler the message ends
        // here and does not climb to the parent.
        if (FOnMouseWheel)
            FOnMouseWheel(this, WheelParamShift(Message.WParam), WheelParamDelta(Message.WParam),
                          PointParamX(Message.LParam), PointParamY(Message.LParam));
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
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        // A double click replaces the second press and leaves FMouseDownLeft unset, so down, up,
        // double click, up gives one OnClick and one OnDblClick.
        if (Message.Msg == WM_LBUTTONDBLCLK && FOnDblClick)
            FOnDblClick(this);
        if (FOnMouseDown)
            FOnMouseDown(this, button, shift | ssDouble, x, y);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        // Read and cleared before any handler runs, so one press yields at most one click even if
        // OnMouseUp sends further messages.
        const bool click = Message.Msg == WM_LBUTTONUP && FMouseDownLeft;
        if (Message.Msg == WM_LBUTTONUP)
            FMouseDownLeft = false;
        if (FOnMouseUp)
            FOnMouseUp(this, button, shift, x, y);
        // A release outside the control cancels the click: with a width of 80, x = 79 still clicks
        // and x = 80 does not.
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

void TControl::HandleContextMenu(TMessage &Message)
{
    TPopupMenu *menu = GetPopupMenu();
    // A menu with AutoPopup off, or a control in design mode, also falls through to the parent.
    // LParam already holds screen coordinates, so the message can climb unchanged.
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

TForm *GetParentForm(const TControl *Control)
{
    const TControl *top = Control;
    while (top && top->Parent())
        top = top->Parent();
    // Null when Control is null or when the topmost control is not a TForm; a form without a
    // parent yields itself.
    return dynamic_cast<TForm *>(const_cast<TControl *>(top));
}
