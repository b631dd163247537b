// Reads a bitmap's BGRX rows a small band at a time and converts them to packed RGB or colour-keyed
// RGBA, a word at a time where the byte order allows, so no second full-size copy is needed.
#include "texture/BitmapPixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "toolkit/Bitmap.h"

namespace {

// Bytes of bitmap rows read at a time.
constexpr uint64_t BandBytes = 256 * 1024;

// Blue, green, red, unused (4 bytes a pixel) to red, green, blue.
uint8_t *ConvertOpaque(const uint8_t *in, uint64_t count, uint8_t *out)
{
    uint64_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Whole words: the fourth byte of each store is overwritten by the
        // next pixel, so the last pixel is left to the byte loop.
        for (; i + 1 < count; ++i, in += 4, out += 3) {
            uint32_t v;
            std::memcpy(&v, in, 4);
            v = __builtin_bswap32(v) >> 8; // red, green, blue, 0 in memory order
            std::memcpy(out, &v, 4);
        }
    }
    for (; i < count; ++i, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
    return out;
}

// Blue, green, red, unused to red, green, blue, alpha: the key colour becomes
// (64, 100, 128, 0), every other pixel gets alpha 255. A key with bits 24-31
// set is never equal to a 24-bit colour.
uint8_t *ConvertKeyed(const uint8_t *in, uint64_t count, uint32_t key, uint8_t *out)
{
    for (uint64_t i = 0; i < count; ++i, in += 4, out += 4) {
        const uint32_t colour = uint32_t(in[2]) | (uint32_t(in[1]) << 8) | (uint32_t(in[0]) << 16);
        if constexpr (std::endian::native == std::endian::little) {
            const uint32_t rgba = colour == key ? 0x00806440u : (colour | 0xFF000000u);
            std::memcpy(out, &rgba, 4);
        } else if (colour == key) {
            out[0] = 64;
            out[1] = 100;
            out[2] = 128;
            out[3] = 0;
        } else {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    return out;
}

} // namespace

bool ReadBitmapPixels(const TBitmap &Bitmap, int32_t Key, TPixelImage &Pixels)
{
    const int width = Bitmap.Width(), height = Bitmap.Height();
    const bool keyed = Key != -1;
    if (width <= 0 || height <= 0 || Pixels.Empty() || Pixels.Width() != uint32_t(width) ||
        Pixels.Height() != uint32_t(height) || Pixels.HasAlpha() != keyed)
        return false;
    // The bitmap is read a band of rows at a time into a buffer that stays
    // in cache, and each band is converted straight into the pixel array.
    const uint64_t rowBytes = uint64_t(width) * 4;
    const int bandRows = int(std::clamp<uint64_t>(BandBytes / rowBytes, 1, uint64_t(height)));
    const uint64_t bandBytes = rowBytes * uint64_t(bandRows);
    std::unique_ptr<uint8_t[]> band(new (std::nothrow) uint8_t[size_t(bandBytes)]);
    if (!band)
        return false;
    uint8_t *out = Pixels.Data();
    for (int row = 0; row < height; row += bandRows) {
        const int rows = std::min(bandRows, height - row);
        if (!Bitmap.ReadBGRX32(row, rows, band.get(), bandBytes))
            return false;
        const uint64_t n = uint64_t(rows) * uint64_t(width);
        out = keyed ? ConvertKeyed(band.get(), n, uint32_t(Key), out) : ConvertOpaque(band.get(), n, out);
    }
    return true;
}
