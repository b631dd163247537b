// PNG files written through the toolkit's writer.
#include "platform/ImageFile.h"

#include <QImage>
#include <QString>
#include <cstring>

// Copies the caller's pixels into a toolkit image and encodes that, giving false when either step
// fails.
bool SavePngRGBA(const char *path, int width, int height, const unsigned char *rgba)
{
    if (width <= 0 || height <= 0 || !rgba)
        return false;
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return false;
    // Source rows are packed: at width 3, row 2 starts at byte 24.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rgba + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
    return image.save(QString::fromLocal8Bit(path), "PNG");
}
