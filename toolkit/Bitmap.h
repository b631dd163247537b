// TBitmap, an opaque 24-bit bitmap with a canvas, and the process-wide byte limit every decoder
// checks before allocating pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/Canvas.h"

// Byte order of the pixels handed to TBitmap::LoadFromRows.
enum class TPixelOrder {
    RGBA, // red, green, blue, alpha
    BGRA, // blue, green, red, alpha (also BGRX)
};

// The largest bitmap the layer holds: 16384 by 16384 pixels at 4 bytes each,
// as large as the GL implementations here take a texture, and still a size a
// desktop machine can hold twice over while it converts. Decoders refuse
// larger images before they allocate their pixels.
constexpr uint64_t MaxBitmapBytes = uint64_t(1) << 30;

// An opaque 24-bit colour bitmap with a canvas to draw on. A bitmap with no
// width or no height holds no pixels. New pixels, of a new bitmap or of a
// bitmap made larger, start white; making a bitmap smaller or larger keeps
// the pixels of the part that stays.
class TBitmap {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap &) = delete;
    TBitmap &operator=(const TBitmap &) = delete;

    int Width() const;
    int Height() const;
    // Negative sizes count as 0. A size whose pixels cannot be allocated
    // leaves the bitmap empty (0 by 0).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);
    bool Empty() const;

    // Copies the size and pixels of another bitmap.
    void Assign(const TBitmap &source);

    // Replaces size and pixels with `height` rows of `width` 4-byte pixels,
    // top row first, each row starting `stride` bytes after the previous one.
    // Alpha is dropped. False (bitmap unchanged) for a negative size, a null
    // pointer with pixels to read, a stride shorter than a row, or pixels that
    // cannot be allocated.
    bool LoadFromRows(int width, int height, const void *rows, std::ptrdiff_t stride, TPixelOrder order);

    // Copies the pixels the way GetDIBits delivers a 32-bit top-down bitmap:
    // Height() rows of Width() pixels, top row first, rows packed, 4 bytes a
    // pixel: blue, green, red and a fourth byte without meaning. False, with
    // nothing written, when the bitmap has no pixels to read, when the pixels
    // it holds are not the size it reports, or when the buffer is smaller than
    // Width() x Height() x 4 bytes.
    bool ReadBGRX32(void *buffer, uint64_t bufferSize) const;
    // The same for `rowCount` rows from `firstRow` (0 = top) on, so a large
    // bitmap can be read in bands. False, with nothing written, also when the
    // rows do not all lie inside the bitmap or rowCount is not positive.
    bool ReadBGRX32(int firstRow, int rowCount, void *buffer, uint64_t bufferSize) const;

    TCanvas *const Canvas;

private:
    friend class TCanvas;
    friend struct TBitmapAccess;
    struct Impl;
    Impl *P;
};
