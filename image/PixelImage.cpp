// Allocation of pixel images in large-page backed memory, with the size checked in 64 bits.
#include "image/PixelImage.h"

#include "platform/PageMemory.h"

void TPixelImage::TFree::operator()(uint8_t *Data) const { FreeLargeBuffer(Data); }

bool TPixelImage::Allocate(uint32_t Width, uint32_t Height, TPixelFormat Format)
{
    // The old pixels go before the new are asked for, so both are never held at once.
    Clear();
    // 40000 x 30000 RGBA8 needs 4,800,000,000 bytes, more than 32 bits hold.
    const uint64_t bytes = uint64_t(Width) * uint64_t(Height) * Format.BytesPerPixel();
    if (Width == 0 || Height == 0 || bytes > SIZE_MAX)
        return false;
    FData.reset(static_cast<uint8_t *>(AllocateLargeBuffer(size_t(bytes))));
    if (!FData)
        return false;
    FWidth = Width;
    FHeight = Height;
    FFormat = Format;
    return true;
}

void TPixelImage::Clear()
{
    FData.reset();
    FWidth = FHeight = 0;
    // Back to 8-bit RGB, so an emptied image reports no alpha.
    FFormat = TPixelFormat();
}
