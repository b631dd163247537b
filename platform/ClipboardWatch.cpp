// Clipboard change notices from QClipboard, ignoring the selection and find buffers, or on Wayland
// from the program's own data device.
#include "platform/ClipboardWatch.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/WaylandClipboard.h"

struct TClipboardWatch::Impl {
    QMetaObject::Connection Connection;
    std::function<void()> OnChange;
    // Listening to the program's own Wayland clipboard, which sees changes
    // the toolkit's misses while no window has the focus (data-control).
    TWaylandClipboard *Wayland = nullptr;
    int WaylandListener = 0;
};

TClipboardWatch::TClipboardWatch() : P(new Impl)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if ((P->Wayland = TWaylandClipboard::Get())) {
        P->WaylandListener = P->Wayland->Listen([this] {
            if (P->OnChange)
                P->OnChange();
        });
        return;
    }
    // The selection and find buffers change with every mouse selection;
    // only the clipboard proper counts.
    P->Connection = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && P->OnChange)
            P->OnChange();
    });
}

TClipboardWatch::~TClipboardWatch()
{
    // The Wayland clipboard goes with the application; a watch outliving it
    // has nothing to leave.
    if (P->Wayland && TWaylandClipboard::Get() == P->Wayland)
        P->Wayland->Unlisten(P->WaylandListener);
    QObject::disconnect(P->Connection);
    delete P;
}

void TClipboardWatch::SetOnChange(std::function<void()> Value) { P->OnChange = std::move(Value); }
