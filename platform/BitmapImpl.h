#pragma once

// Inside of TBitmap, for the platform layer only (it shows Qt types). Code
// that turns toolkit images (clipboard contents, picture files) into bitmaps
// goes through AssignQImage and BitmapToQImage.

#include <QImage>

#include "platform/Bitmap.h"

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

// The bitmap's pixels as an image (Format_RGB32, shared, not copied); a null
// image for an empty bitmap.
QImage BitmapToQImage(const TBitmap &bitmap);
