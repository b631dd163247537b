// The application object over QApplication: toolkit start and orderly shutdown before static
// destruction, the event loop and its bounded waits, and the exception box for failed handlers.
#include "toolkit/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <memory>

#include "toolkit/Exception.h"
#include "toolkit/Form.h"
#include "toolkit/MessageBox.h"
#include "toolkit/WindowSystem.h"

struct TApplication::Impl {
    // QApplication keeps references to argc and argv for its whole life.
    int Argc = 1;
    char Arg0[16] = "tessellon";
    char *Argv[2] = {Arg0, nullptr};
    std::unique_ptr<QApplication> App;
    QEventLoop *Loop = nullptr;
};

TApplication::TApplication() : TComponent(nullptr), P(new Impl) {}

TApplication::~TApplication()
{
    // Too late to tear the toolkit down safely here, or the windows of forms
    // still owned; Shutdown() is the way.
    (void)P->App.release();
    AbandonComponents();
    delete P;
}

void TApplication::Initialize()
{
    if (P->App || QCoreApplication::instance())
        return;
    ChooseWindowSystem();
    P->App = std::make_unique<QApplication>(P->Argc, P->Argv);
    // The application ends when its main form closes, not when the last
    // window does (a message box may be the last one shown).
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::Shutdown()
{
    DestroyComponents();
    FMainForm = nullptr;
    P->App.reset();
}

bool TApplication::Initialized() const { return QCoreApplication::instance() != nullptr; }

void TApplication::FormCreated(TForm *Form)
{
    if (!FMainForm) {
        FMainForm = Form;
        Form->FreeNotification(this);
    }
}

void TApplication::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm)
        FMainForm = nullptr;
}

const std::string &TApplication::Title() const { return MessageBoxCaption(); }

void TApplication::SetTitle(const std::string &Value) { SetMessageBoxCaption(Value); }

void TApplication::Run()
{
    if (!FMainForm || !Initialized())
        return;
    FMainForm->Show();
    QEventLoop loop;
    P->Loop = &loop;
    while (!FTerminated)
        loop.exec();
    P->Loop = nullptr;
}

void TApplication::Terminate()
{
    FTerminated = true;
    if (P->Loop)
        P->Loop->exit(0);
}

void TApplication::ProcessMessages()
{
    if (!Initialized())
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TApplication::HandleMessage(int MaxWaitMs)
{
    if (!Initialized())
        return;
    // A timer bounds the wait; any other event ends it sooner.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(MaxWaitMs < 0 ? 0 : MaxWaitMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleException(TObject *)
{
    try {
        throw;
    } catch (const Exception &e) {
        ShowException(&e);
    } catch (const std::exception &e) {
        const Exception wrapped(e.what());
        ShowException(&wrapped);
    } catch (...) {
        const Exception wrapped("Unknown exception");
        ShowException(&wrapped);
    }
}

void TApplication::ShowException(const Exception *E)
{
    ShowMessageBox(E ? E->Message : std::string(), mkError);
}

static TApplication TheApplication;
TApplication *Application = &TheApplication;
