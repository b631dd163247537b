// TBitmap's Qt inside, for the platform layer only: the QImage it holds, the conversion from toolkit
// images, and a guard that lifts Qt's image allocation cap while a large picture is read.
#pragma once

// Inside of TBitmap, for the platform layer only (it shows Qt types). Code
// that turns toolkit images (clipboard contents, picture files) into bitmaps
// goes through AssignQImage.

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdint>

#include "toolkit/Bitmap.h"

struct TBitmap::Impl {
    // Format_RGB32 of size W x H, or null while W or H is 0.
    QImage Image;
    int W = 0;
    int H = 0;
    // Size reported instead of the held one while >= 0 (tests only).
    int ClaimedWidth = -1;
    int ClaimedHeight = -1;
};

// The way into a bitmap's inside for the rest of the platform layer.
struct TBitmapAccess {
    using Impl = TBitmap::Impl;
    static Impl &Of(TBitmap &bitmap) { return *bitmap.P; }
    static const Impl &Of(const TBitmap &bitmap) { return *bitmap.P; }
};

// Replaces the bitmap's size and pixels with the image, converted to opaque
// RGB. False, with the bitmap unchanged, when the conversion fails. A null
// image empties the bitmap.
bool AssignQImage(TBitmap &bitmap, const QImage &image);

// Raises the toolkit's own cap on image allocations to `bytes` while an image
// is read (it counts in megabytes and would otherwise refuse large images
// that we accept), and puts the old cap back afterwards: the cap is global
// to the process.
class TImageAllocationLimit {
public:
    explicit TImageAllocationLimit(uint64_t bytes) : Previous(QImageReader::allocationLimit())
    {
        const uint64_t megabytes = std::max<uint64_t>(1, (bytes + (1u << 20) - 1) >> 20);
        QImageReader::setAllocationLimit(int(std::min<uint64_t>(megabytes, INT32_MAX)));
    }
    ~TImageAllocationLimit() { QImageReader::setAllocationLimit(Previous); }
    TImageAllocationLimit(const TImageAllocationLimit &) = delete;
    TImageAllocationLimit &operator=(const TImageAllocationLimit &) = delete;

private:
    int Previous;
};
