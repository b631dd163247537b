// The toolkit's picture readers behind one function, with the guards every
// caller needs: the size checked from the header, allocations held down.
#include "platform/ImageReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <limits>

#include "toolkit/Bitmap.h"
#include "toolkit/qt/BitmapImpl.h"

namespace {

bool TooLarge(int width, int height, uint64_t maxBytes)
{
    return uint64_t(width) * uint64_t(height) * 4 > maxBytes;
}

} // namespace

TImageRead ReadImageBytes(const void *Data, size_t Size, const std::string &Format, uint64_t MaxBytes,
                          TBitmap &Bitmap, int &Width, int &Height)
{
    Width = Height = 0;
    if (!Data || Size == 0 || Size > size_t(std::numeric_limits<qsizetype>::max()))
        return irInvalid;
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(static_cast<const char *>(Data), qsizetype(Size)));
    if (!buffer.open(QIODevice::ReadOnly))
        return irInvalid;
    // The type named by the source first, when its reader takes these bytes:
    // TGA has no signature, and the contents alone get taken for an icon.
    QImageReader named(&buffer, QByteArray::fromStdString(Format));
    const bool useNamed = !Format.empty() && named.canRead();
    buffer.seek(0);
    QImageReader found(&buffer);
    QImageReader &reader = useNamed ? named : found;
    // The size from the image's header decides before any pixel is decoded.
    const QSize size = reader.size();
    if (size.isValid()) {
        Width = size.width();
        Height = size.height();
        if (TooLarge(Width, Height, MaxBytes))
            return irTooLarge;
    }
    const TImageAllocationLimit limit(MaxBytes);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        Width = Height = 0;
        return irInvalid;
    }
    // Some headers tell no size, or another one than the pixels have.
    Width = image.width();
    Height = image.height();
    if (TooLarge(Width, Height, MaxBytes))
        return irTooLarge;
    // In place where the toolkit can (32-bit images with alpha): a second
    // full-size copy costs more than the decoding at large sizes.
    image.convertTo(QImage::Format_RGB32);
    if (!AssignQImage(Bitmap, image) || Bitmap.Width() != Width || Bitmap.Height() != Height)
        return irInvalid;
    return irOk;
}
