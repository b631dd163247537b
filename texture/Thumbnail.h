// A texture's 64 x 64 thumbnail by nearest-pixel sampling, whole or from bands, so the banded upload
// gives the same thumbnail as a whole one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/PixelFormat.h"

class TBitmap;
class TPixelImage;

// A texture's thumbnail: ThumbnailSize x ThumbnailSize pixels taken by
// nearest-pixel sampling (row y of the thumbnail is row y * Height /
// ThumbnailSize of the image, and the same across), alpha ignored.
constexpr uint32_t ThumbnailSize = 64;

// The thumbnail of a Width x Height image of Bpp bytes a pixel, rows
// packed. The caller owns the bitmap.
TBitmap *MakeThumbnail(uint32_t Width, uint32_t Height, size_t Bpp, const uint8_t *Pixels);
// The same for pixels of any format (16-bit and halves shown as 8 bits).
TBitmap *MakeThumbnail(uint32_t Width, uint32_t Height, TPixelFormat Format, const uint8_t *Pixels);

// The same sampling for an image seen a band of rows at a time: the
// samples that fall in rows FirstRow .. FirstRow + Rows - 1 are written to
// Samples, an RGB image of ThumbnailSize x ThumbnailSize (allocated here
// when empty). Once every row has been seen, MakeThumbnail of Samples gives
// the image's thumbnail.
void SampleThumbnailRows(const uint8_t *Band, uint32_t FirstRow, uint32_t Rows, uint32_t Width, uint32_t Height,
                         TPixelFormat Format, TPixelImage &Samples);
// 8-bit samples, 3 or 4 bytes a pixel.
inline void SampleThumbnailRows(const uint8_t *Band, uint32_t FirstRow, uint32_t Rows, uint32_t Width,
                                uint32_t Height, size_t Bpp, TPixelImage &Samples)
{
    SampleThumbnailRows(Band, FirstRow, Rows, Width, Height, Bpp == 4 ? Rgba8 : Rgb8, Samples);
}
