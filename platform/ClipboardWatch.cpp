// Clipboard change notices from QClipboard, ignoring the selection and find buffers.
#include "platform/ClipboardWatch.h"

#include <QClipboard>
#include <QGuiApplication>

struct TClipboardWatch::Impl {
    QMetaObject::Connection Connection;
    std::function<void()> OnChange;
};

TClipboardWatch::TClipboardWatch() : P(new Impl)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // The selection and find buffers change with every mouse selection;
    // only the clipboard proper counts.
    P->Connection = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && P->OnChange)
            P->OnChange();
    });
}

TClipboardWatch::~TClipboardWatch()
{
    QObject::disconnect(P->Connection);
    delete P;
}

void TClipboardWatch::SetOnChange(std::function<void()> Value) { P->OnChange = std::move(Value); }
