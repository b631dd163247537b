// The banded mipmap builder: band height chosen to keep level 0's band within a few MB, each band
// halved down to one row, the one-row tails gathered and halved to 1 x 1 at the end.
#include "image/MipmapBands.h"

#include <algorithm>
#include <cstring>

#include "image/LinearLight.h"
#include "image/Mipmaps.h"

namespace {

uint32_t LevelSize(uint32_t size, int level) { return std::max(1u, size >> level); }

} // namespace

CMipmapBands::CMipmapBands(uint32_t Width, uint32_t Height, TPixelFormat Format, size_t BandBytes)
    : FWidth(Width), FHeight(Height), FFormat(Format), FBpp(Format.BytesPerPixel())
{
    const size_t Bpp = FBpp;
    const bool powersOfTwo = (Width & (Width - 1)) == 0 && (Height & (Height - 1)) == 0;
    const size_t rowBytes = size_t(Width) * Bpp;
    if (!powersOfTwo)
        FBandRows = Height;
    else
        while (FBandRows * 2 <= Height && FBandRows * 2 * rowBytes <= BandBytes)
            FBandRows *= 2;
    // A band halves down to one row only when its height is a power of
    // two; otherwise the whole image is the band and the tail.
    if (powersOfTwo)
        while ((1u << FBandLevels) < FBandRows)
            ++FBandLevels;
    for (uint32_t w = Width, h = Height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++FLevels;
    FTail.resize(size_t(LevelSize(Width, FBandLevels)) * LevelSize(Height, FBandLevels) * Bpp);
    if (FBandLevels > 0) {
        FScratch[0].resize(size_t(LevelSize(Width, 1)) * (FBandRows / 2) * Bpp);
        FScratch[1].resize(size_t(LevelSize(Width, 2)) * std::max(1u, FBandRows / 4) * Bpp);
    }
}

void CMipmapBands::AddBand(const uint8_t *Rows, const TEmit &Emit)
{
    const uint8_t *above = Rows;
    uint32_t width = FWidth, rows = FBandRows;
    FCoverage.Add(0, Rows, size_t(width) * rows, FFormat);
    for (int level = 1; level <= FBandLevels; ++level) {
        uint8_t *below = FScratch[(level - 1) % 2].data();
        if (FLinearLight)
            HalveImageLinearLight(above, width, rows, FFormat, below);
        else
            HalveImage(above, width, rows, FFormat, below);
        width = std::max(1u, width / 2);
        rows /= 2;
        FCoverage.Add(level, below, size_t(width) * rows, FFormat);
        Emit({level, FBands * rows, width, rows, below});
        above = below;
    }
    // One row of level FBandLevels (the whole band when no level is made
    // within it) goes to the tail.
    const size_t bytes = size_t(width) * rows * FBpp;
    std::memcpy(FTail.data() + size_t(FBands) * bytes, above, bytes);
    ++FBands;
}

void CMipmapBands::Finish(const TEmit &Emit)
{
    uint32_t width = LevelSize(FWidth, FBandLevels), height = LevelSize(FHeight, FBandLevels);
    std::vector<uint8_t> above = std::move(FTail), below;
    for (int level = FBandLevels + 1; level < int(FLevels); ++level) {
        below.resize(size_t(std::max(1u, width / 2)) * std::max(1u, height / 2) * FBpp);
        if (FLinearLight)
            HalveImageLinearLight(above.data(), width, height, FFormat, below.data());
        else
            HalveImage(above.data(), width, height, FFormat, below.data());
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        FCoverage.Add(level, below.data(), size_t(width) * height, FFormat);
        Emit({level, 0, width, height, below.data()});
        std::swap(above, below);
    }
}

TCutoutLevels CountCutoutLevels(uint32_t Width, uint32_t Height, TPixelFormat Format, const uint8_t *Pixels)
{
    if (!Format.HasAlpha || !Pixels || Width == 0 || Height == 0)
        return {};
    CMipmapBands bands(Width, Height, Format);
    const size_t bandBytes = size_t(Width) * Format.BytesPerPixel() * bands.BandRows();
    for (uint32_t y = 0; y < Height; y += bands.BandRows())
        bands.AddBand(Pixels + size_t(y / bands.BandRows()) * bandBytes, [](const CMipmapBands::TRows &) {});
    bands.Finish([](const CMipmapBands::TRows &) {});
    return bands.CutoutLevels();
}
