// Halving an image to the next mipmap level as GLU does, split over two threads for large levels.
#include "image/Mipmaps.h"

#include <algorithm>
#include <thread>

namespace {

// Below this many bytes of output a second thread costs more than it saves.
constexpr size_t ThreadedBytes = size_t(1) << 20;

void HalveRows(const uint8_t *source, uint32_t width, uint32_t height, size_t bpp, uint8_t *target, uint32_t firstRow,
               uint32_t endRow)
{
    const uint32_t w = std::max(1u, width / 2);
    const size_t rowBytes = size_t(width) * bpp, outRowBytes = size_t(w) * bpp;
    if (width > 1 && height > 1) {
        for (uint32_t y = firstRow; y < endRow; ++y) {
            const uint8_t *top = source + size_t(2 * y) * rowBytes, *bottom = top + rowBytes;
            uint8_t *out = target + size_t(y) * outRowBytes;
            for (uint32_t x = 0; x < w; ++x, top += 2 * bpp, bottom += 2 * bpp, out += bpp)
                for (size_t k = 0; k < bpp; ++k)
                    out[k] = uint8_t((top[k] + top[k + bpp] + bottom[k] + bottom[k + bpp] + 2) >> 2);
        }
        return;
    }
    // A single row or a single column: pairs along it. GLU truncates here.
    const size_t step = width > 1 ? bpp : rowBytes;
    for (uint32_t i = firstRow; i < endRow; ++i) {
        const uint8_t *in = source + size_t(2 * i) * step;
        uint8_t *out = target + size_t(i) * bpp;
        for (size_t k = 0; k < bpp; ++k)
            out[k] = uint8_t((in[k] + in[k + step]) >> 1);
    }
}

} // namespace

void HalveImage(const uint8_t *Source, uint32_t Width, uint32_t Height, size_t Bpp, uint8_t *Target)
{
    const uint32_t w = std::max(1u, Width / 2), h = std::max(1u, Height / 2);
    // Rows of the output; a single row or column is walked as its pixels.
    const uint32_t rows = (Width > 1 && Height > 1) ? h : std::max(w, h);
    if (Width <= 1 && Height <= 1) {
        std::copy(Source, Source + Bpp, Target);
        return;
    }
    if (size_t(w) * h * Bpp < ThreadedBytes || rows < 2) {
        HalveRows(Source, Width, Height, Bpp, Target, 0, rows);
        return;
    }
    const uint32_t middle = rows / 2;
    std::thread other(HalveRows, Source, Width, Height, Bpp, Target, middle, rows);
    HalveRows(Source, Width, Height, Bpp, Target, 0, middle);
    other.join();
}
