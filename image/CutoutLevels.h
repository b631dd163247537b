// TCutoutLevels and CCoverageCounter: the alpha threshold of each mipmap level at which that level
// covers as much of the picture as level 0 does at one half, so a cut-out keeps its coverage far off.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/PixelFormat.h"

// Per mipmap level, how a cut-out draws its texels so that the level covers
// as much of the picture as level 0 does at one half. Box-filtered levels
// of a thin fence or a leaf hold alpha well under one half where level 0
// holds wires of 1 and holes of 0, so the plain test at one half thins them
// out with distance (or fills a sheet's holes). Level L draws a texel of
// alpha a where a >= Low + Spread x d, d a dither between 0 and 1 that
// varies from pixel to pixel: a share (a - Low) / Spread of the pixels of
// such texels is drawn. That share is linear in alpha, so it holds for
// alpha filtered between texels and levels as for the texels themselves,
// and a far level nearly one alpha all over still draws its share. Level 0
// is the plain test: Low one half, Spread 0; the levels below take the
// whole range (Spread 1), their Low set so that the level's own texels draw
// level 0's share.
struct TCutoutLevels {
    static constexpr int MaxLevels = 16;
    // Levels known; 0 when none are (every level then is the plain test).
    int Count = 0;
    // Levels beyond MaxLevels take the last.
    std::array<float, MaxLevels> Low{};
    std::array<float, MaxLevels> Spread{};

    int Clamped(int Level) const { return Level < Count ? Level : Count - 1; }
    float LowAt(int Level) const { return Count == 0 ? 0.5f : Low[size_t(Clamped(Level))]; }
    float SpreadAt(int Level) const { return Count == 0 ? 0.0f : Spread[size_t(Clamped(Level))]; }
    // The share of pixels drawn for a texel of this alpha (0 or 1 where
    // Spread is 0).
    double Drawn(int Level, double Alpha) const
    {
        const double low = LowAt(Level), spread = SpreadAt(Level);
        if (spread <= 0.0)
            return Alpha >= low ? 1.0 : 0.0;
        return std::clamp((Alpha - low) / spread, 0.0, 1.0);
    }
    bool operator==(const TCutoutLevels &) const = default;
};

// Counts the alpha values of each level of a mipmap chain as its rows go by
// (in any order, each texel once) and turns them into cut-out thresholds.
class CCoverageCounter {
public:
    // Pixels of a picture with alpha, of Level's rows; pictures without
    // alpha count nothing.
    void Add(int Level, const uint8_t *Pixels, size_t Count, TPixelFormat Format);
    TCutoutLevels Levels() const;

private:
    // Alpha in 4096 steps: finer than 8 bits (every 8-bit value its own
    // step), and one half falls on a step's edge.
    static constexpr int Bins = 4096;
    std::vector<std::array<uint64_t, Bins>> Counts;

    static void AddRgba8(std::array<uint64_t, Bins> &Steps, const uint8_t *Pixels, size_t Count);
};
