// The toolkit's folder chooser, and the test hooks that close the next modal dialog from its own
// event loop so no test waits for a person.
#include "platform/FolderDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

namespace {

std::string ClosedDialogTitle;

std::string FromQString(const QString &text) { return text.toUtf8().toStdString(); }

// Polls for the active modal dialog from the GUI thread's event loop and
// closes it; a zero-time shot alone could fire before the dialog is up.
void CloseNextModalDialog(bool accept, const QString &choice)
{
    if (!qApp)
        return;
    auto *timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, accept, choice] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        const bool ready = dialog && dialog->isVisible();
        if (!ready && clock.elapsed() < 30000)
            return;
        timer->stop();
        timer->deleteLater();
        if (!ready)
            return;
        ClosedDialogTitle = FromQString(dialog->windowTitle());
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        if (accept && chooser) {
            if (chooser->fileMode() == QFileDialog::Directory)
                chooser->setDirectory(choice);
            else
                chooser->selectFile(choice);
            dialog->accept(); // the chooser's own accept, which takes the current choice
        } else {
            dialog->reject();
        }
    });
    timer->start();
}

} // namespace

bool ShowFolderDialog(const char *title, std::string &folder)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    // The toolkit's own dialog rather than a desktop portal's: the same on
    // every desktop, limited to folders, and modal in this process.
    QFileDialog dialog(nullptr, QString::fromUtf8(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    folder = QFile::encodeName(chosen.first()).toStdString();
    return true;
}

void RejectNextModalDialog() { CloseNextModalDialog(false, QString()); }

void AcceptNextFolderDialog(const char *folder) { CloseNextModalDialog(true, QFile::decodeName(folder)); }

void AcceptNextFileDialog(const char *path) { CloseNextModalDialog(true, QFile::decodeName(path)); }

std::string LastClosedDialogTitle() { return ClosedDialogTitle; }
