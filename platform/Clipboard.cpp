// The system clipboard through Qt: image types in order of preference, large X11 transfers read
// later on a connection of their own, Wayland's through a device of the program's own; decoding
// goes through the one toolkit reader.
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

#ifdef TT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include "toolkit/Bitmap.h"
#include "platform/ImageReader.h"
#include "platform/WaylandClipboard.h"
#include "platform/X11Selection.h"

namespace {

QClipboard *SystemClipboard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

const QMimeData *SystemMimeData()
{
    QClipboard *clipboard = SystemClipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

// Whether some program owns the X11 CLIPBOARD selection. Outside X11 there
// is no owner to ask about, and the answer is false.
bool X11ClipboardHasOwner()
{
#ifdef TT_HAVE_XCB
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    static const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
#else
    return false;
#endif
}

// Image types the toolkit decodes, as MIME names, and TGA under the names
// programs offer it by, which the tool's own reader takes.
const QStringList &DecodableTypes()
{
    static const QStringList types = [] {
        QStringList list;
        for (const QByteArray &type : QImageReader::supportedMimeTypes())
            list.append(QString::fromLatin1(type));
        for (const char *tga : {"image/x-tga", "image/tga", "image/x-targa"})
            if (!list.contains(QLatin1String(tga)))
                list.append(QLatin1String(tga));
        return list;
    }();
    return types;
}

QStringList OfferedImageTypes(const QStringList &formats)
{
    QStringList offered;
    for (const QString &format : formats)
        if (format.startsWith(QLatin1String("image/")) && DecodableTypes().contains(format) &&
            !offered.contains(format))
            offered.append(format);
    // PNG keeps every colour exactly and is what most programs offer first;
    // BMP is next. The rest stay in the owner's order.
    std::stable_sort(offered.begin(), offered.end(), [](const QString &a, const QString &b) {
        auto rank = [](const QString &type) {
            return type == QLatin1String("image/png") ? 0 : type == QLatin1String("image/bmp") ? 1 : 2;
        };
        return rank(a) < rank(b);
    });
    return offered;
}

QStringList OfferedImageTypes(const QMimeData *data) { return OfferedImageTypes(data ? data->formats() : QStringList()); }

// The Wayland clipboard's types, when the program reads it through a device
// of its own (off the window's thread); null there is none.
TWaylandClipboard *OwnWaylandClipboard() { return TWaylandClipboard::Get(); }

QStringList WaylandTypes(TWaylandClipboard *wayland)
{
    QStringList formats;
    for (const std::string &type : wayland->Types())
        formats.append(QString::fromStdString(type));
    return formats;
}

// Reads the image types in turn, most preferred first, until one gives
// bytes; on the reader's thread.
std::function<bool(std::vector<uint8_t> &, const std::atomic<bool> &)> WaylandReader(TWaylandClipboard *wayland,
                                                                                      std::vector<std::string> types,
                                                                                      std::string *read = nullptr)
{
    return [wayland, types = std::move(types), next = size_t(0), read](std::vector<uint8_t> &bytes,
                                                                        const std::atomic<bool> &cancel) mutable {
        // An encoded picture is never much larger than its pixels.
        const uint64_t limit = MaxClipboardBitmapBytes + (uint64_t(1) << 20);
        while (next < types.size() && !cancel)
            if (wayland->Read(types[next++], bytes, cancel, limit)) {
                if (read)
                    *read = types[next - 1];
                return true;
            }
        bytes.clear();
        return false;
    };
}

class TSystemClipboard : public TClipboard {
public:
    bool Open() override
    {
        QClipboard *clipboard = SystemClipboard();
        if (!clipboard || FOpen)
            return false;
        if (OwnWaylandClipboard()) {
            FOpen = true;
            return true;
        }
        // An owner that answers offers at least one type; an empty list from
        // a present owner means the request for its types went unanswered.
        const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard);
        const bool answered = data && !data->formats().isEmpty();
        if (!answered && X11ClipboardHasOwner())
            return false;
        FOpen = true;
        return true;
    }

    bool HasFormat(unsigned Format) override
    {
        if (!FOpen)
            return false;
        if (TWaylandClipboard *wayland = OwnWaylandClipboard()) {
            const QStringList formats = WaylandTypes(wayland);
            switch (Format) {
            case CF_BITMAP: return !OfferedImageTypes(formats).isEmpty();
            case CF_TEXT:
                return std::any_of(formats.begin(), formats.end(), [](const QString &type) {
                    return type.startsWith(QLatin1String("text/plain")) || type == QLatin1String("UTF8_STRING") ||
                           type == QLatin1String("STRING") || type == QLatin1String("TEXT");
                });
            default: return false;
            }
        }
        const QMimeData *data = SystemMimeData();
        if (!data)
            return false;
        switch (Format) {
        case CF_BITMAP: return !OfferedImageTypes(data).isEmpty();
        case CF_TEXT: return data->hasText();
        default: return false;
        }
    }

    TClipboardRead GetBitmap(TBitmap &Bitmap, int &Width, int &Height) override
    {
        Width = Height = 0;
        if (!FOpen)
            return crNoImage;
        if (TWaylandClipboard *wayland = OwnWaylandClipboard()) {
            std::vector<std::string> types;
            for (const QString &type : OfferedImageTypes(WaylandTypes(wayland)))
                types.push_back(type.toStdString());
            auto next = WaylandReader(wayland, types);
            const std::atomic<bool> never{false};
            std::vector<uint8_t> bytes;
            while (next(bytes, never)) {
                const TClipboardRead read = DecodeImageData(bytes.data(), bytes.size(), Bitmap, Width, Height);
                if (read != crNoImage)
                    return read;
            }
            return crNoImage;
        }
        const QMimeData *data = SystemMimeData();
        if (!data)
            return crNoImage;
        for (const QString &type : OfferedImageTypes(data)) {
            // data() copies the owner's bytes; the clipboard keeps its own.
            const QByteArray bytes = data->data(type);
            const TClipboardRead read = DecodeImageData(bytes.constData(), size_t(bytes.size()), Bitmap, Width, Height);
            if (read != crNoImage)
                return read;
        }
        return crNoImage;
    }

    std::shared_ptr<TClipboardImage> TakeImage() override
    {
        auto image = std::make_shared<TClipboardImage>();
        if (TWaylandClipboard *wayland = FOpen ? OwnWaylandClipboard() : nullptr) {
            // The bytes come through a pipe, read on the reader's thread.
            std::vector<std::string> types;
            for (const QString &type : OfferedImageTypes(WaylandTypes(wayland)))
                types.push_back(type.toStdString());
            // The reader lives in the image: its pointer to the image's type
            // never outlives it.
            if (!types.empty())
                image->NextBytes = WaylandReader(wayland, std::move(types), &image->Type);
            return image;
        }
        const QMimeData *data = FOpen ? SystemMimeData() : nullptr;
        if (!data)
            return image;
        std::vector<std::string> types;
        for (const QString &type : OfferedImageTypes(data))
            types.push_back(type.toStdString());
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // Read over a connection of the reader's own, on its thread.
            image->NextBytes = [types, next = size_t(0), read = &image->Type](std::vector<uint8_t> &bytes,
                                                                              const std::atomic<bool> &cancel) mutable {
                // A transfer can finish before it looks at the flag: a paste
                // given up must still get nothing.
                while (next < types.size() && !cancel)
                    if (ReadX11Selection(types[next++], bytes, cancel) || cancel)
                        break;
                if (cancel || bytes.empty()) {
                    bytes.clear();
                    return false;
                }
                *read = types[next - 1];
                return true;
            };
        } else if (!types.empty()) {
            // Elsewhere only the toolkit reads the clipboard, and only here:
            // the preferred type's bytes are taken now.
            const QByteArray bytes = data->data(QString::fromStdString(types.front()));
            image->Type = types.front();
            image->NextBytes = [taken = std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                given = false](std::vector<uint8_t> &out, const std::atomic<bool> &) mutable {
                if (given)
                    return false;
                given = true;
                out = std::move(taken);
                return true;
            };
        }
        return image;
    }

    void Close() override { FOpen = false; }

private:
    bool FOpen = false;
};

TSystemClipboard &System()
{
    static TSystemClipboard clipboard;
    return clipboard;
}

TClipboard *&Current()
{
    static TClipboard *current = nullptr;
    return current;
}

} // namespace

std::shared_ptr<TClipboardImage> TClipboard::TakeImage()
{
    auto image = std::make_shared<TClipboardImage>();
    image->Decoded = true;
    image->Result = GetBitmap(*image->Bitmap, image->Width, image->Height);
    return image;
}

TClipboard *Clipboard()
{
    TClipboard *current = Current();
    return current ? current : &System();
}

TClipboard *SetClipboard(TClipboard *Replacement)
{
    TClipboard *previous = Clipboard();
    Current() = Replacement;
    return previous == &System() ? nullptr : previous;
}

std::vector<std::string> ClipboardImageTypes()
{
    std::vector<std::string> types;
    for (const QString &type : OfferedImageTypes(SystemMimeData()))
        types.push_back(type.toStdString());
    return types;
}

std::vector<uint8_t> ClipboardData(const std::string &MimeType)
{
    const QMimeData *data = SystemMimeData();
    if (!data)
        return {};
    const QByteArray bytes = data->data(QString::fromStdString(MimeType));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TClipboardRead DecodeImageData(const void *Data, size_t Size, TBitmap &Bitmap, int &Width, int &Height,
                               const std::string &Format)
{
    switch (ReadImageBytes(Data, Size, Format, MaxClipboardBitmapBytes, Bitmap, Width, Height)) {
    case irOk: return crOk;
    case irTooLarge: return crTooLarge;
    case irInvalid: break;
    }
    return crNoImage;
}
