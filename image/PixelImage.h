// TPixelImage, a move-only packed RGB or RGBA image (8-bit, 16-bit or half-float samples) in the
// layout texture uploads take, kept in large-page memory to spare page faults on huge pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/PixelFormat.h"

// An image in the layout CTexture::UploadPixels takes: Height rows of Width
// pixels, top row first, packed; red, green, blue and, with alpha, alpha,
// each a sample of the image's format (3 bytes a pixel for 8-bit RGB). Owns its memory (large-page backed where the system offers
// it); moves, never copies.
class TPixelImage {
public:
    TPixelImage() = default;
    // Allocates Width x Height pixels, uninitialised; false (and empty) when
    // the size is not positive or the memory cannot be had. The size is
    // worked out in 64 bits and checked.
    bool Allocate(uint32_t Width, uint32_t Height, TPixelFormat Format);
    // 8-bit samples.
    bool Allocate(uint32_t Width, uint32_t Height, bool HasAlpha)
    {
        return Allocate(Width, Height, HasAlpha ? Rgba8 : Rgb8);
    }
    void Clear();

    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }
    bool HasAlpha() const { return FFormat.HasAlpha; }
    TPixelFormat Format() const { return FFormat; }
    size_t BytesPerPixel() const { return FFormat.BytesPerPixel(); }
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
    TPixelFormat FFormat;
};
