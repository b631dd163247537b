// How visible a texture's repetition is from a distance: a score of how strongly one region of
// its low-frequency content stands out across the tile, and a map of the regions that do.
#pragma once

#include <cstdint>
#include <vector>

#include "image/PixelFormat.h"

// The repetition score. A tiled texture seen from a distance shows its
// repetition as a grid when something larger than its detail (a blotch, a
// bright stone, a dark patch) is not spread evenly over the tile but stands
// out in one place: every tile repeats it. The score is measured on a
// reduced mip level of the texture's luminance Y (Rec. 709 weights, 0 .. 1),
// at most Reduced x Reduced texels (box-averaged, as a mip level is), where
// what survives at a quarter to an eighth of the tile is easy to see:
//
//   B(p)   = mean of Y over the window of (w/8 x h/8) texels around p,
//            wrapped as the tiles are: the tile's low-frequency content;
//   D      = sqrt(mean over p of (Y(p) - B(p))^2): the detail finer than that;
//   m      = median of B;  s_B = 1.4826 x median |B - m|: the typical spread
//            of the low-frequency content, robust against the region that
//            stands out (for a normal spread it is the standard deviation);
//   s      = max(s_B, D / sqrt(window texels), 1/510): the spread a texture
//            even at this scale would show, so that detail that averages out
//            and a flat texture set the floor;
//   z(p)   = |B(p) - m| / s;
//   score  = max(1, max over p of z(p) / 3).
//
// An even texture (noise of any grain, a flat colour) has no window more
// than about three of its typical spreads from the median and scores 1; a
// region that stands out scores its distance in units of three spreads
// (a dark quarter, a single blotch: 3 and more).
struct TRepetition {
    double Score = 1.0;
    // How far each texel of the reduced level stands out, Width x Height,
    // row 0 first: 0 up to z = 3, 255 from z = 9.
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Heat;
};

// The largest side of the reduced level the score is measured on.
constexpr uint32_t RepetitionReduced = 64;

// Measures the score of a texture arriving as bands of rows (any band
// height), top first, never holding more than the reduced level.
class CRepetitionMeter {
public:
    CRepetitionMeter(uint32_t Width, uint32_t Height, TPixelFormat Format);
    // The next Count rows, packed, in the meter's format. Rows past the
    // texture's height are ignored, as is a null array.
    void AddRows(const uint8_t *Rows, uint32_t Count);
    // The score once every row is in (1 and no heat before, or for an empty
    // texture).
    TRepetition Finish() const;

private:
    uint32_t FWidth, FHeight;
    TPixelFormat FFormat;
    uint32_t FReducedWidth = 0, FReducedHeight = 0;
    uint32_t FRows = 0;
    // Luminance summed per reduced texel in whole units (Rec. 709 weights
    // times 10000 over 8-bit samples), exact, and the texels summed.
    std::vector<uint64_t> FSums;
    std::vector<uint32_t> FCounts;
    // The first column after each reduced column's columns.
    std::vector<uint32_t> FColumnEnds;
    std::vector<uint8_t> FRow8;
};

// The same for a whole texture.
TRepetition MeasureRepetition(const uint8_t *Pixels, uint32_t Width, uint32_t Height, TPixelFormat Format);
