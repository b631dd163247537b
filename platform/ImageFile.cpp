#include "platform/ImageFile.h"

#include <QImage>
#include <cstring>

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

bool LoadImageRGBA(const char *path, int &width, int &height, std::vector<unsigned char> &rgba)
{
    QImage image;
    if (!image.load(QString::fromLocal8Bit(path)))
        return false;
    image = image.convertToFormat(QImage::Format_RGBA8888);
    width = image.width();
    height = image.height();
    rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + static_cast<size_t>(y) * width * 4, image.constScanLine(y), static_cast<size_t>(width) * 4);
    return true;
}
