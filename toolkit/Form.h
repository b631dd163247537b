// TForm, the layer's top-level window with close actions and modal results, whose bounds are its
// client area; closing the main form ends the application.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/Control.h"

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
// Where a form first appears: where its bounds say, or centred on the screen.
enum TPosition { poDesigned, poScreenCenter };
// What closing a form does: nothing, hide it, free it, minimise it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// What a modal form answers when it closes: the command that closed it.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;
// Runs before a key press is matched against the menus' shortcuts; setting
// Handled stops the matching.
using TShortCutEvent = std::function<void(TShortCut Value, bool &Handled)>;

// A top-level window. Its bounds are those of its client area: the window
// manager's frame and title bar come on top of them. Closing the
// application's main form ends the application.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent *AOwner);
    ~TForm() override;

    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &Value);

    // Before the first show: the state the form opens in. Afterwards:
    // maximises, minimises or restores it.
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }

    // Runs OnClose with the close action caHide; then, unless the action
    // became caNone: ends the application if this is its main form, or
    // hides, frees (later, from the event loop) or minimises the form.
    void Close();
    // Frees the form once the events now queued have been handled.
    void Release();

    // Shows the form modally: the application's other windows take no input
    // while it is up. Handles events until ModalResult becomes non-zero
    // (Close() makes it mrCancel, and so does ending the application), then
    // runs OnClose; an OnClose that answers caNone keeps the form up and the
    // loop going. Returns ModalResult. Throws Exception for a form that is
    // already visible.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }

    TCloseEvent OnClose() const { return FOnClose; }
    void SetOnClose(TCloseEvent Value) { FOnClose = std::move(Value); }
    TShortCutEvent OnShortCut() const { return FOnShortCut; }
    void SetOnShortCut(TShortCutEvent Value) { FOnShortCut = std::move(Value); }

    // Runs OnShortCut; true when it handled the key.
    virtual bool IsShortCut(TShortCut Value);

    // The whole window on the screen, frame included, as the window manager
    // placed it (the client bounds while there is no frame).
    void GetWindowRect(int &ALeft, int &ATop, int &AWidth, int &AHeight) const;

    void SetVisible(bool Value) override;
    void Dispatch(TMessage &Message) override;

protected:
    void CreateHandle() override;
    virtual void DoClose(TCloseAction &Action);

private:
    std::string FCaption;
    TWindowState FWindowState = wsNormal;
    TPosition FPosition = poDesigned;
    bool FShownOnce = false;
    bool FModal = false;
    TModalResult FModalResult = mrNone;
    TCloseEvent FOnClose;
    TShortCutEvent FOnShortCut;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The work area of the screen the forms open on: the screen without the
// panels and docks that the desktop reserves.
void GetScreenWorkArea(int &ALeft, int &ATop, int &AWidth, int &AHeight);
