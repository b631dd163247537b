#include "platform/Application.h"

#include <QApplication>
#include <memory>

struct TApplication::Impl {
    // QApplication keeps references to argc and argv for its whole life.
    int Argc = 1;
    char Arg0[16] = "tessellon";
    char *Argv[2] = {Arg0, nullptr};
    std::unique_ptr<QApplication> App;
};

TApplication::TApplication() : P(new Impl) {}

TApplication::~TApplication()
{
    // Too late to tear the toolkit down safely here; Shutdown() is the way.
    (void)P->App.release();
    delete P;
}

void TApplication::Initialize()
{
    if (P->App || QCoreApplication::instance())
        return;
    P->App = std::make_unique<QApplication>(P->Argc, P->Argv);
}

void TApplication::Shutdown() { P->App.reset(); }

bool TApplication::Initialized() const { return QCoreApplication::instance() != nullptr; }

static TApplication TheApplication;
TApplication *Application = &TheApplication;
