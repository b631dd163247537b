// The Open Picture dialog over Qt's file chooser, its filter built from the image readers installed,
// and the readers asked whether they can take a file.
#include "platform/PictureDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QStringList>

namespace {

// The types read by readers of the tool's own rather than the toolkit's.
const char *const OwnTypes[] = {"dds", "exr", "hdr", "ktx2", "tga"};

QStringList Patterns()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format).toLower());
    for (const char *type : OwnTypes)
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(type));
    patterns.removeDuplicates();
    patterns.sort();
    return patterns;
}

} // namespace

std::string PictureFilePatterns() { return Patterns().join(QLatin1Char(' ')).toStdString(); }

bool ShowOpenPictureDialog(const std::string &Folder, std::string &Path)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    // The toolkit's own dialog, as for the folder chooser: the same on every
    // desktop and modal in this process.
    QFileDialog dialog(nullptr, QStringLiteral("Open Picture"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters({QStringLiteral("Pictures (") + Patterns().join(QLatin1Char(' ')) + QLatin1Char(')'),
                           QStringLiteral("All files (*)")});
    if (!Folder.empty())
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(Folder)));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    Path = QFile::encodeName(chosen.first()).toStdString();
    return true;
}

bool IsPictureFile(const std::string &Path)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(Path));
    for (const char *type : OwnTypes)
        if (name.endsWith(QStringLiteral(".") + QString::fromLatin1(type), Qt::CaseInsensitive))
            return true;
    QImageReader reader(name);
    return reader.canRead();
}
