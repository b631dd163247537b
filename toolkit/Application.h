// TApplication: owns the toolkit instance and the forms, runs the event loop and shows exceptions
// that escape event handlers; everything that makes windows needs it initialised first.
#pragma once

#include <string>

#include "toolkit/Component.h"

class TForm;
class Exception;

// The application object: owns the toolkit's application instance and the
// forms made with CreateForm. Anything that makes windows, GL contexts,
// timers or reads the clipboard needs Application->Initialize() to have run
// on the main thread first.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Creates the toolkit's application instance once; later calls do nothing.
    void Initialize();
    bool Initialized() const;
    // Frees the forms and other components the application owns, then
    // destroys the toolkit's application instance. Must run before main()
    // returns: the toolkit cannot be torn down during static destruction.
    void Shutdown();

    // The application's name for the user: the caption of message boxes,
    // which keep it (the box needs it without the application object).
    const std::string &Title() const;
    void SetTitle(const std::string &Value);

    // Makes a form owned by the application; the first form made this way
    // becomes the main form.
    template <class T>
    void CreateForm(T *&Reference)
    {
        Reference = new T(this);
        FormCreated(Reference);
    }
    TForm *MainForm() const { return FMainForm; }

    // Shows the main form and handles events until Terminate() (closing the
    // main form calls it). Returns at once without a main form.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Handles the events that are waiting, then returns.
    void ProcessMessages();
    // Waits up to MaxWaitMs for an event, then handles what has arrived.
    void HandleMessage(int MaxWaitMs);

    // Shows the exception being handled (call it inside a catch block):
    // the message of an Exception or of a standard exception, in the error
    // box. Event handlers that throw end here, and the event loop goes on.
    void HandleException(TObject *Sender);
    // The standard exception display: an error message box, captioned with
    // the title, with the exception's message.
    void ShowException(const Exception *E);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void FormCreated(TForm *Form);

    struct Impl;
    Impl *P;
    TForm *FMainForm = nullptr;
    bool FTerminated = false;
};

extern TApplication *Application;
