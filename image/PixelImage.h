// TPixelImage, a move-only packed RGB or RGBA image in the layout texture uploads take, kept in
// large-page memory to spare page faults on huge pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// An image in the layout CTexture::UploadPixels takes: Height rows of Width
// pixels, top row first, packed; 3 bytes a pixel (red, green, blue), or 4
// with alpha. Owns its memory (large-page backed where the system offers
// it); moves, never copies.
class TPixelImage {
public:
    TPixelImage() = default;
    // Allocates Width x Height pixels, uninitialised; false (and empty) when
    // the size is not positive or the memory cannot be had. The size is
    // worked out in 64 bits and checked.
    bool Allocate(uint32_t Width, uint32_t Height, bool HasAlpha);
    void Clear();

    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }
    bool HasAlpha() const { return FHasAlpha; }
    size_t BytesPerPixel() const { return FHasAlpha ? 4 : 3; }
    size_t RowBytes() const { return size_t(FWidth) * BytesPerPixel(); }
    size_t Bytes() const { return RowBytes() * FHeight; }
    bool Empty() const { return !FData; }
    uint8_t *Data() { return FData.get(); }
    const uint8_t *Data() const { return FData.get(); }
    uint8_t *Row(uint32_t Y) { return FData.get() + RowBytes() * Y; }

private:
    struct TFree {
        void operator()(uint8_t *Data) const;
    };
    std::unique_ptr<uint8_t, TFree> FData;
    uint32_t FWidth = 0;
    uint32_t FHeight = 0;
    bool FHasAlpha = false;
};
