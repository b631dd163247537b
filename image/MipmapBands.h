// CMipmapBands: builds the mipmap chain of an image arriving a band of rows at a time, exactly as
// halving the whole image would, so no level has to be held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/CutoutLevels.h"
#include "image/PixelFormat.h"

// Builds the mipmap chain of an image that arrives a band of rows at a time,
// top band first, so that no level has to be held whole: each band of
// BandRows() rows of level 0 gives the rows of levels 1, 2, ... that lie
// under it, down to the level where the band is one row tall. Those rows
// are kept (a picture BandRows() times smaller each way) and halved on to
// 1 x 1 at the end. The levels are exactly those of halving the whole image
// with HalveImage, level after level.
class CMipmapBands {
public:
    // Rows of one level under one band: Level >= 1, Rows rows of Width
    // pixels starting at row FirstRow of that level, packed.
    struct TRows {
        int Level = 0;
        uint32_t FirstRow = 0;
        uint32_t Width = 0;
        uint32_t Rows = 0;
        const uint8_t *Pixels = nullptr;
    };
    using TEmit = std::function<void(const TRows &Rows)>;

    // Width and Height powers of two (or any size above 0: a band then must
    // hold the whole image), Bpp bytes a pixel. Bands are the largest power
    // of two of rows that keeps a band of level 0 within about BandBytes.
    CMipmapBands(uint32_t Width, uint32_t Height, TPixelFormat Format, size_t BandBytes = size_t(4) << 20);
    // 8-bit samples, 3 or 4 bytes a pixel.
    CMipmapBands(uint32_t Width, uint32_t Height, size_t Bpp, size_t BandBytes = size_t(4) << 20)
        : CMipmapBands(Width, Height, Bpp == 4 ? Rgba8 : Rgb8, BandBytes)
    {
    }

    uint32_t BandRows() const { return FBandRows; }
    // Colour averaged as light (HalveImageLinearLight) instead of as values;
    // set before the first band.
    void SetLinearLight(bool On) { FLinearLight = On; }

    // The next band: BandRows() rows of level 0, packed. Emits the rows of
    // levels 1 up to the band's one-row level, level by level.
    void AddBand(const uint8_t *Rows, const TEmit &Emit);
    // After the last band: the levels below, each whole, down to 1 x 1.
    void Finish(const TEmit &Emit);
    // After Finish: the cut-out thresholds of the chain made (none for a
    // picture without alpha).
    TCutoutLevels CutoutLevels() const { return FCoverage.Levels(); }

private:
    uint32_t FWidth, FHeight;
    TPixelFormat FFormat;
    size_t FBpp;
    uint32_t FBandRows = 1;
    int FBandLevels = 0;   // levels made within a band
    uint32_t FLevels = 1;  // levels in the whole chain, level 0 included
    uint32_t FBands = 0;   // bands added so far
    std::vector<uint8_t> FScratch[2];
    std::vector<uint8_t> FTail; // level FBandLevels, gathered a row per band
    bool FLinearLight = false;
    CCoverageCounter FCoverage;
};

// The cut-out tests of the chain HalveImage makes of a whole picture (as
// CMipmapBands builds it, a band at a time, so only a few bands are held);
// none for a picture without alpha.
TCutoutLevels CountCutoutLevels(uint32_t Width, uint32_t Height, TPixelFormat Format, const uint8_t *Pixels);
