// The busy cursor as Qt's application-wide override cursor, shown and restored at most once each.
#include "platform/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
bool Shown = false;
}

void ShowBusyCursor(bool Busy)
{
    if (Busy == Shown || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (Busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QGuiApplication::restoreOverrideCursor();
    Shown = Busy;
}

bool BusyCursorShown() { return Shown; }
