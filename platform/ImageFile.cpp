#include "platform/ImageFile.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstring>

#include "toolkit/qt/BitmapImpl.h"

bool SavePngRGBA(const char *path, int width, int height, const unsigned char *rgba)
{
    if (width <= 0 || height <= 0 || !rgba)
        return false;
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rgba + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
    return image.save(QString::fromLocal8Bit(path), "PNG");
}

TImageFileRead ReadImageFileRGB(const char *path, uint64_t maxBytes, TImageFilePixels &pixels)
{
    pixels = TImageFilePixels();
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        pixels.Reason = file.errorString().toStdString();
        return ifrCannotOpen;
    }
    QImageReader reader(&file);
    const QSize size = reader.size();
    auto tooLarge = [&](int width, int height) { return uint64_t(width) * uint64_t(height) * 4 > maxBytes; };
    if (size.isValid()) {
        pixels.Width = size.width();
        pixels.Height = size.height();
        if (tooLarge(size.width(), size.height()))
            return ifrTooLarge;
    }
    const TImageAllocationLimit limit(maxBytes);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        if (reader.error() == QImageReader::DeviceError) {
            pixels.Reason = reader.errorString().toStdString();
            return ifrCannotOpen;
        }
        return ifrInvalid;
    }
    pixels.Width = image.width();
    pixels.Height = image.height();
    if (tooLarge(image.width(), image.height()))
        return ifrTooLarge;
    // Opaque the way a paste makes it, then packed RGB.
    image.convertTo(QImage::Format_RGB32);
    image.convertTo(QImage::Format_RGB888);
    if (image.isNull())
        return ifrInvalid;
    const size_t rowBytes = size_t(pixels.Width) * 3;
    pixels.Rgb.resize(rowBytes * size_t(pixels.Height));
    for (int y = 0; y < pixels.Height; ++y)
        std::memcpy(pixels.Rgb.data() + rowBytes * size_t(y), image.constScanLine(y), rowBytes);
    return ifrOk;
}
