// Drag and drop through Qt: accepts local files and decodable picture data, parses text/uri-list,
// and hands the drop to the handler from the event loop so the dragging program never waits.
#include "platform/DropTarget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include "toolkit/qt/ControlImpl.h"

namespace {

QByteArray UriListType() { return QByteArrayLiteral("text/uri-list"); }

std::vector<std::string> LocalFiles(const QList<QUrl> &urls)
{
    std::vector<std::string> files;
    for (const QUrl &url : urls) {
        if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
            continue;
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            continue;
        const QString path = url.path(QUrl::FullyDecoded);
        if (!path.isEmpty())
            files.push_back(QFile::encodeName(path).toStdString());
    }
    return files;
}

// The first picture type offered that the toolkit decodes, or empty.
QString PictureType(const QMimeData *data)
{
    const QList<QByteArray> decodable = QImageReader::supportedMimeTypes();
    for (const QString &format : data->formats())
        if (format.startsWith(QLatin1String("image/")) && decodable.contains(format.toLatin1()))
            return format;
    return QString();
}

TDrop DropOf(const QMimeData *data)
{
    TDrop drop;
    if (!data)
        return drop;
    if (data->hasFormat(QString::fromLatin1(UriListType())))
        drop.Files = LocalFilesOfUriList(data->data(QString::fromLatin1(UriListType())).toStdString());
    if (drop.Files.empty()) {
        const QString type = PictureType(data);
        if (!type.isEmpty()) {
            const QByteArray bytes = data->data(type);
            drop.ImageType = type.toStdString();
            drop.ImageData.assign(bytes.begin(), bytes.end());
        }
    }
    return drop;
}

bool Acceptable(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasFormat(QString::fromLatin1(UriListType())))
        return !LocalFilesOfUriList(data->data(QString::fromLatin1(UriListType())).toStdString()).empty();
    return !PictureType(data).isEmpty();
}

// Watches the drag-and-drop events of the whole application for those aimed
// at its window. The toolkit hands a drag over an embedded native window
// (the GL view) to that window's container, which passes it into the
// embedded window and never up to the form; so the events are taken where
// they arrive, whichever of the window's widgets that is.
class TDropFilter : public QObject {
public:
    TDropFilter(QWidget *widget, TDropEvent onDrop) : QObject(widget), Target(widget), OnDrop(std::move(onDrop))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    QWidget *Target;
    TDropEvent OnDrop;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (widget != Target && !Target->isAncestorOf(widget)))
            return false;
        switch (type) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            if (Acceptable(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (!Acceptable(drop->mimeData())) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // Copied now: the data belongs to the drag and goes with it.
            TDrop dropped = DropOf(drop->mimeData());
            QPointer<TDropFilter> self(this);
            QTimer::singleShot(0, this, [self, dropped] {
                if (self && self->OnDrop)
                    self->OnDrop(dropped);
            });
            return true;
        }
        default: return false;
        }
    }
};

QWidget *WidgetOf(TWinControl *control)
{
    if (!control)
        return nullptr;
    control->HandleNeeded();
    TWinControl::Impl *impl = control->WinImpl();
    return impl ? impl->Widget : nullptr;
}

} // namespace

std::vector<std::string> LocalFilesOfUriList(const std::string &UriList)
{
    QList<QUrl> urls;
    // One URL a line, lines ending in CR LF (or LF alone); '#' starts a comment.
    for (const QByteArray &raw : QByteArray::fromStdString(UriList).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        urls.append(QUrl::fromEncoded(line, QUrl::StrictMode));
    }
    return LocalFiles(urls);
}

void SetDropTarget(TWinControl *Control, TDropEvent OnDrop)
{
    QWidget *widget = WidgetOf(Control);
    if (!widget)
        return;
    TDropFilter *filter = nullptr;
    for (QObject *child : widget->children())
        if (auto *found = dynamic_cast<TDropFilter *>(child))
            filter = found;
    if (!OnDrop) {
        widget->setAcceptDrops(false);
        delete filter;
        return;
    }
    if (filter) {
        filter->OnDrop = std::move(OnDrop);
        return;
    }
    new TDropFilter(widget, std::move(OnDrop));
    widget->setAcceptDrops(true);
}

bool DeliverDrop(TWinControl *Control, const std::string &MimeType, const std::string &Data)
{
    QWidget *widget = WidgetOf(Control);
    QWidget *top = widget ? widget->window() : nullptr;
    QWindow *window = top ? top->windowHandle() : nullptr;
    if (!window)
        return false;
    QMimeData data;
    data.setData(QString::fromStdString(MimeType), QByteArray::fromStdString(Data));
    const QPointF at = QPointF(top->mapFromGlobal(widget->mapToGlobal(widget->rect().center())));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}
