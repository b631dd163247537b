// TControl and TWinControl: visual elements with bounds, alignment and popup menus, and controls
// owning a native window that delivers paint, erase, destroy and key messages.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/Component.h"
#include "toolkit/Keys.h"
#include "toolkit/Messages.h"

class TWinControl;
class TPopupMenu;
class TForm;

// How a control places itself in its parent's client area. Aligned controls
// follow the parent at every resize: alTop, alBottom, alLeft and alRight
// take a band along that edge, alClient takes what is left.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TMouseEvent = std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;
// Delta: the wheel's turn, 120 a notch, positive away from the user; X and Y
// the pointer's client position.
using TMouseWheelEvent = std::function<void(TObject *Sender, TShiftState Shift, int Delta, int X, int Y)>;
using TKeyEvent = std::function<void(TObject *Sender, uint16_t &Key, TShiftState Shift)>;

// A visual element with a place in its parent: position, size, alignment,
// visibility and a popup menu. Messages reach it through WndProc, which
// hands them to the virtual Dispatch.
class TControl : public TComponent {
public:
    explicit TControl(TComponent *AOwner);
    ~TControl() override;

    TWinControl *Parent() const { return FParent; }
    virtual void SetParent(TWinControl *AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // Position in the parent's client area (for a top-level window: on the
    // screen) and size. Negative sizes count as 0.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // Controls have no border: the client area is the whole control.
    int ClientWidth() const { return FWidth; }
    int ClientHeight() const { return FHeight; }
    void SetClientSize(int AWidth, int AHeight) { SetBounds(FLeft, FTop, AWidth, AHeight); }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value) { FEnabled = Value; }

    // The menu a right click on this control opens; without one, the
    // nearest parent's menu opens. Not owned.
    TPopupMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *Value);

    // Asks for a paint: several requests before the paint make one paint,
    // delivered when the event queue has nothing else to do.
    virtual void Invalidate();
    // Paints now if a paint is due and the control is on screen.
    virtual void Update();
    // Invalidate() and Update(): paints now.
    void Repaint();

    // Converts a point of the client area to screen coordinates and back.
    virtual void ClientToScreen(int &X, int &Y) const;
    virtual void ScreenToClient(int &X, int &Y) const;

    // Sends a message to the control right away; returns its result.
    intptr_t Perform(unsigned Msg, uintptr_t WParam = 0, intptr_t LParam = 0);
    // The entry point of every message: hands it to Dispatch.
    virtual void WndProc(TMessage &Message);
    // Handles the messages this class knows and passes the others on to
    // DefaultHandler; derived classes override it and pass what they do not
    // handle to their base class.
    virtual void Dispatch(TMessage &Message);
    virtual void DefaultHandler(TMessage &Message);

    TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    TNotifyEvent OnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(TNotifyEvent Value) { FOnDblClick = std::move(Value); }
    void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
    void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }
    void SetOnMouseMove(TMouseMoveEvent Value) { FOnMouseMove = std::move(Value); }
    void SetOnMouseWheel(TMouseWheelEvent Value) { FOnMouseWheel = std::move(Value); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // The popup menu a context request on this control opens, if any.
    virtual TPopupMenu *GetPopupMenu() const { return FPopupMenu; }
    virtual void Click();
    // The bounds have just changed.
    virtual void BoundsChanged() {}
    void RequestAlign();

    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;

private:
    friend class TWinControl;
    void HandleMouseMessage(TMessage &Message);
    void HandleContextMenu(TMessage &Message);

    TWinControl *FParent = nullptr;
    TAlign FAlign = alNone;
    bool FVisible = true;
    bool FEnabled = true;
    bool FMouseDownLeft = false;
    TPopupMenu *FPopupMenu = nullptr;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnDblClick;
    TMouseEvent FOnMouseDown;
    TMouseEvent FOnMouseUp;
    TMouseMoveEvent FOnMouseMove;
    TMouseWheelEvent FOnMouseWheel;
};

// The handle of a control's native window; a new window gets a new handle.
using HWND = struct TWindowHandle *;

// A control with a native window of its own, which may hold child controls.
// The window is made when it is first needed (Handle(), HandleNeeded(),
// showing the control or its parent) and can be destroyed and made again.
// The toolkit's paint, erase and window-destroyed events arrive as
// WM_PAINT, WM_ERASEBKGND and WM_DESTROY; key presses arrive as WM_KEYDOWN
// and are first matched against the shortcuts of the popup menus of this
// control and its parents.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent *AOwner);
    ~TWinControl() override;

    HWND Handle();
    bool HandleAllocated() const;
    void HandleNeeded();
    // Destroys the native window (and those of all child controls); the
    // controls stay, and the next HandleNeeded() makes new windows.
    void DestroyHandle();
    void RecreateWnd();

    int ControlCount() const { return int(FControls.size()); }
    TControl *Controls(int Index) const;

    // The native window exists and is visible on screen with all its parents.
    bool Showing() const;
    // The window system has exposed the window (it is mapped and can be seen).
    bool Exposed() const;
    bool Focused() const;
    void SetFocus();
    // The X11 window id of the native window, 0 without one; for tools that
    // address windows from outside (xdotool, screen grabs).
    unsigned long NativeWindowId() const;
    // Device pixels per unit of the control's size and positions (which are
    // in the desktop's logical units): 2 on a screen scaled by 2, 1.5 at
    // 150%. 1 while there is no window.
    double PixelRatio() const;
    // The size of the window's drawing surface in device pixels, exactly as
    // the window system made it (on a scaled screen an odd number of device
    // pixels has no whole number of logical ones); Width() and Height()
    // times PixelRatio() while there is no window.
    int PixelWidth() const;
    int PixelHeight() const;

    void SetVisible(bool Value) override;
    void SetEnabled(bool Value) override;
    void Invalidate() override;
    void Update() override;
    void ClientToScreen(int &X, int &Y) const override;
    void ScreenToClient(int &X, int &Y) const override;
    // Places the aligned child controls in the client area.
    void AlignControls();

    void Dispatch(TMessage &Message) override;

    void SetOnKeyDown(TKeyEvent Value) { FOnKeyDown = std::move(Value); }
    void SetOnKeyUp(TKeyEvent Value) { FOnKeyUp = std::move(Value); }

    // The platform's side of the control; only the layer itself uses it.
    struct Impl;
    Impl *WinImpl() const { return P; }

protected:
    // Creates the native window (and those of the child controls).
    virtual void CreateHandle();
    // Walks from this control through its parents and runs the shortcut of
    // the first popup menu that has one for the key. True when one matched.
    virtual bool IsMenuKey(TShortCut Value);
    void BoundsChanged() override;

private:
    friend class TControl;
    void InsertControl(TControl *AControl);
    void RemoveControl(TControl *AControl);
    void HandleKeyMessage(TMessage &Message);

    std::vector<TControl *> FControls;
    TKeyEvent FOnKeyDown;
    TKeyEvent FOnKeyUp;
    Impl *P;
};

// The form a control sits on, or null.
TForm *GetParentForm(const TControl *Control);
