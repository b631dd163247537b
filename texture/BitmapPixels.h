// Turning a bitmap's pixels into the texture's layout, RGB or RGBA with a colour key made
// transparent.
#pragma once

#include <cstdint>

#include "image/PixelImage.h"

class TBitmap;

// Reads a bitmap's pixels into Pixels, which has the bitmap's size: RGB for
// Key -1; otherwise RGBA, where the colour Key (COLORREF layout) becomes
// (64, 100, 128, 0) and every other pixel gets alpha 255. False when the
// bitmap's pixels cannot be read or Pixels does not fit them; Pixels may
// then be partly written.
bool ReadBitmapPixels(const TBitmap &Bitmap, int32_t Key, TPixelImage &Pixels);
