// TForm over a top-level Qt window: captions, window states, close actions, modal loops, freeing
// from the event loop, and window-manager state changes reflected back.
#include "toolkit/Form.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "toolkit/Application.h"
#include "toolkit/qt/ControlImpl.h"
#include "toolkit/Exception.h"

TForm::TForm(TComponent *AOwner) : TWinControl(AOwner)
{
    // A form appears when it is shown, not when it is made.
    TControl::SetVisible(false);
}

TForm::~TForm() { FAlive.reset(); }

void TForm::SetCaption(const std::string &Value)
{
    FCaption = Value;
    if (QWidget *widget = WinImpl()->Widget)
        widget->setWindowTitle(QString::fromUtf8(Value.c_str()));
}

void TForm::SetWindowState(TWindowState Value)
{
    FWindowState = Value;
    QWidget *widget = WinImpl()->Widget;
    if (!widget || !widget->isVisible())
        return;
    switch (Value) {
    case wsMaximized: widget->showMaximized(); break;
    case wsMinimized: widget->showMinimized(); break;
    default: widget->showNormal(); break;
    }
}

void TForm::CreateHandle()
{
    TWinControl::CreateHandle();
    if (QWidget *widget = WinImpl()->Widget)
        widget->setWindowTitle(QString::fromUtf8(FCaption.c_str()));
}

void TForm::SetVisible(bool Value)
{
    if (!Value) {
        TWinControl::SetVisible(false);
        return;
    }
    if (!FShownOnce) {
        FShownOnce = true;
        if (FPosition == poScreenCenter) {
            // The restored bounds, centred on the work area.
            int areaLeft = 0, areaTop = 0, areaWidth = 0, areaHeight = 0;
            GetScreenWorkArea(areaLeft, areaTop, areaWidth, areaHeight);
            SetBounds(areaLeft + (areaWidth - Width()) / 2, areaTop + (areaHeight - Height()) / 2, Width(), Height());
        }
    }
    HandleNeeded();
    TControl::SetVisible(true);
    QWidget *widget = WinImpl()->Widget;
    switch (FWindowState) {
    case wsMaximized: widget->showMaximized(); break;
    case wsMinimized: widget->showMinimized(); break;
    default: widget->showNormal(); break;
    }
}

void TForm::DoClose(TCloseAction &Action)
{
    if (FOnClose)
        FOnClose(this, Action);
}

void TForm::Close()
{
    if (FModal) {
        // The modal loop sees the result, runs OnClose and hides the form.
        FModalResult = mrCancel;
        return;
    }
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

TModalResult TForm::ShowModal()
{
    if (FModal || Visible())
        throw Exception("Cannot make a visible window modal");
    HandleNeeded();
    WinImpl()->Widget->setWindowModality(Qt::ApplicationModal);
    FModalResult = mrNone;
    FModal = true;
    // A handler may free the form while it is up; then nothing of it may be
    // touched any more.
    const std::weak_ptr<bool> alive = FAlive;
    const auto endModal = [this] {
        FModal = false;
        Hide();
        if (QWidget *widget = WinImpl()->Widget)
            widget->setWindowModality(Qt::NonModal);
    };
    TCloseAction action = caHide;
    try {
        Show();
        for (;;) {
            while (!alive.expired() && FModalResult == mrNone && !Application->Terminated())
                Application->HandleMessage(100);
            if (alive.expired())
                return mrCancel;
            if (Application->Terminated())
                FModalResult = mrCancel;
            action = caHide;
            DoClose(action);
            if (action != caNone || Application->Terminated())
                break;
            FModalResult = mrNone;
        }
    } catch (...) {
        if (!alive.expired())
            endModal();
        throw;
    }
    endModal();
    if (action == caFree)
        Release();
    return FModalResult;
}

void TForm::Release()
{
    Hide();
    // Freed from the event loop, so whatever handler asked for it can end
    // first; a form freed some other way before then is left alone.
    std::weak_ptr<bool> alive = FAlive;
    QTimer::singleShot(0, QCoreApplication::instance(), [alive, this] {
        if (!alive.expired())
            delete this;
    });
}

bool TForm::IsShortCut(TShortCut Value)
{
    bool handled = false;
    if (FOnShortCut)
        FOnShortCut(Value, handled);
    return handled;
}

void TForm::GetWindowRect(int &ALeft, int &ATop, int &AWidth, int &AHeight) const
{
    QWidget *widget = WinImpl()->Widget;
    if (!widget) {
        ALeft = Left();
        ATop = Top();
        AWidth = Width();
        AHeight = Height();
        return;
    }
    const QRect frame = widget->frameGeometry();
    ALeft = frame.x();
    ATop = frame.y();
    AWidth = frame.width();
    AHeight = frame.height();
}

void TForm::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_CLOSE:
        Close();
        break;
    case WM_SIZE:
        // The window manager maximises, minimises and restores, too.
        if (QWidget *widget = WinImpl()->Widget; widget && widget->isVisible())
            FWindowState = Message.WParam == 2 ? wsMaximized : Message.WParam == 1 ? wsMinimized : wsNormal;
        TWinControl::Dispatch(Message);
        break;
    default:
        TWinControl::Dispatch(Message);
        break;
    }
}

void GetScreenWorkArea(int &ALeft, int &ATop, int &AWidth, int &AHeight)
{
    ALeft = ATop = AWidth = AHeight = 0;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    ALeft = area.x();
    ATop = area.y();
    AWidth = area.width();
    AHeight = area.height();
}
