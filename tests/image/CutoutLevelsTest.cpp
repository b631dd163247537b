// The cut-out thresholds of a mipmap chain: each level drawn at its threshold covers what level 0
// covers at one half, where the plain test at one half thins a fence out or fills its holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/CutoutLevels.h"
#include "image/MipmapBands.h"
#include "image/Mipmaps.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Subsamples a texel each way: shapes are drawn with smooth edges, as an
// artist's fence or leaf is.
constexpr uint32_t Sub = 4;

// A picture, red everywhere, whose alpha is the share of each texel's
// Sub x Sub subsamples that Inside takes (in subsample units).
Bytes Picture(uint32_t side, TPixelFormat format, const std::vector<bool> &inside)
{
    const size_t bpp = format.BytesPerPixel();
    Bytes pixels(size_t(side) * side * bpp);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            int in = 0;
            for (uint32_t j = 0; j < Sub; ++j)
                for (uint32_t i = 0; i < Sub; ++i)
                    in += inside[(size_t(y) * Sub + j) * side * Sub + x * Sub + i];
            const double a = in / double(Sub * Sub);
            uint8_t *p = pixels.data() + (size_t(y) * side + x) * bpp;
            if (format.Sample == stUnorm8) {
                p[0] = 200;
                p[3] = uint8_t(std::lround(a * 255));
            } else {
                const uint16_t red = format.Sample == stHalf ? FloatToHalf(0.8f) : 52000;
                const uint16_t alpha = format.Sample == stHalf ? FloatToHalf(float(a)) : uint16_t(std::lround(a * 65535));
                std::memcpy(p, &red, 2);
                std::memcpy(p + 6, &alpha, 2);
            }
        }
    return pixels;
}

// A chain-link fence: wires Width wide (along an axis) every Period texels,
// on both diagonals. Wires along the axes would give whole rows of texels
// one alpha at every level: a threshold can draw all of such a row or none.
std::vector<bool> Fence(uint32_t side, double period, double width)
{
    const uint32_t n = side * Sub;
    std::vector<bool> inside(size_t(n) * n);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const double fx = (x + 0.5) / Sub, fy = (y + 0.5) / Sub;
            inside[size_t(y) * n + x] =
                std::fmod(fx + fy, period) < width || std::fmod(fx - fy + 4.0 * side, period) < width;
        }
    return inside;
}

// Discs of radius 1.5 to 4.5 texels scattered over a jittered grid of
// Cell texels; Holes cuts them out of an opaque sheet instead.
std::vector<bool> Discs(uint32_t side, double cell, bool holes)
{
    const uint32_t n = side * Sub;
    std::vector<bool> inside(size_t(n) * n, holes);
    uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    };
    for (double cy = 0; cy < side; cy += cell)
        for (double cx = 0; cx < side; cx += cell) {
            const double x0 = cx + next() * cell, y0 = cy + next() * cell, r = (holes ? 1.0 : 1.5) + next() * 3.0;
            for (int y = int((y0 - r) * Sub); y <= int((y0 + r) * Sub); ++y)
                for (int x = int((x0 - r) * Sub); x <= int((x0 + r) * Sub); ++x) {
                    const double dx = (x + 0.5) / Sub - x0, dy = (y + 0.5) / Sub - y0;
                    if (x >= 0 && y >= 0 && x < int(n) && y < int(n) && dx * dx + dy * dy <= r * r)
                        inside[size_t(y) * n + size_t(x)] = !holes;
                }
        }
    return inside;
}

double AlphaAt(const Bytes &level, size_t i, TPixelFormat format)
{
    const uint8_t *p = level.data() + i * format.BytesPerPixel();
    if (format.Sample == stUnorm8)
        return p[3] / 255.0;
    uint16_t a;
    std::memcpy(&a, p + 6, 2);
    return format.Sample == stHalf ? HalfToFloat(a) : a / 65535.0;
}

// The share of a level's pixels drawn by its cut-out test.
double Drawn(const Bytes &level, size_t texels, TPixelFormat format, const TCutoutLevels &levels, int l)
{
    double drawn = 0;
    for (size_t i = 0; i < texels; ++i)
        drawn += levels.Drawn(l, AlphaAt(level, i, format));
    return drawn / double(texels);
}

TEST(CutoutLevels, EachLevelKeepsTheCoverageOfLevelZero)
{
    constexpr uint32_t side = 512;
    const TPixelFormat rgba16{true, stUnorm16}, rgbaHalf{true, stHalf};
    const struct {
        const char *Name;
        TPixelFormat Format;
        std::vector<bool> Inside;
    } cases[] = {
        {"fence of thin wires", Rgba8, Fence(side, 11.3, 2.6)},
        {"sparse leaves", Rgba8, Discs(side, 12.0, false)},
        {"holes in a sheet: the plain test fills them", Rgba8, Discs(side, 7.0, true)},
        {"16-bit fence", rgba16, Fence(side, 9.7, 1.8)},
        {"half-float fence", rgbaHalf, Fence(side, 9.7, 1.8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes level = Picture(side, c.Format, c.Inside);
        const TCutoutLevels levels = CountCutoutLevels(side, side, c.Format, level.data());
        ASSERT_EQ(levels.Count, 10);
        const double covered = Drawn(level, size_t(side) * side, c.Format, TCutoutLevels(), 0);
        EXPECT_EQ(Drawn(level, size_t(side) * side, c.Format, levels, 0), covered) << "level 0 is the plain test";
        // Every level holds level 0's coverage, down to 1 x 1, where the
        // plain test drifts far from it.
        double plainDrift = 0.0;
        for (uint32_t l = 1, w = side / 2; w >= 1; ++l, w /= 2) {
            Bytes below(size_t(w) * w * c.Format.BytesPerPixel());
            HalveImage(level.data(), w * 2, w * 2, c.Format, below.data());
            level = std::move(below);
            SCOPED_TRACE("level " + std::to_string(l));
            EXPECT_NEAR(Drawn(level, size_t(w) * w, c.Format, levels, int(l)), covered, 0.01);
            plainDrift = std::max(plainDrift, std::fabs(Drawn(level, size_t(w) * w, c.Format, {}, int(l)) - covered));
        }
        EXPECT_GT(plainDrift, 0.5 * std::min(covered, 1.0 - covered)) << "the plain test keeps this coverage";

        // The band builder counts the same chain as it goes.
        CMipmapBands bands(side, side, c.Format, size_t(side) * c.Format.BytesPerPixel() * 8);
        const Bytes whole = Picture(side, c.Format, c.Inside);
        const size_t bandBytes = size_t(side) * c.Format.BytesPerPixel() * bands.BandRows();
        for (uint32_t y = 0; y < side; y += bands.BandRows())
            bands.AddBand(whole.data() + size_t(y / bands.BandRows()) * bandBytes, [](const CMipmapBands::TRows &) {});
        bands.Finish([](const CMipmapBands::TRows &) {});
        EXPECT_TRUE(bands.CutoutLevels() == levels);
    }
}

TEST(CutoutLevels, PicturesWithoutAlphaOrWithoutCoverageTakeOneHalfOrNothing)
{
    const Bytes rgb(64 * 64 * 3, 200);
    EXPECT_EQ(CountCutoutLevels(64, 64, Rgb8, rgb.data()).Count, 0);
    EXPECT_EQ(TCutoutLevels().Drawn(5, 0.5), 1.0);
    EXPECT_EQ(TCutoutLevels().Drawn(5, 0.49), 0.0);
    // Fully transparent: no level draws anything; fully opaque: all do.
    for (uint8_t alpha : {uint8_t(0), uint8_t(255)}) {
        Bytes rgba(64 * 64 * 4, alpha);
        const TCutoutLevels levels = CountCutoutLevels(64, 64, Rgba8, rgba.data());
        ASSERT_EQ(levels.Count, 7);
        for (int l = 1; l < levels.Count; ++l)
            EXPECT_EQ(levels.Drawn(l, alpha / 255.0), alpha == 255 ? 1.0 : 0.0) << "level " << l;
    }
}

// Alpha is counted in runs where whole groups of texels are opaque: a large
// add must count exactly what texels added one at a time count, whatever
// mix of opaque runs and loose alphas, and a length that ends mid-group.
TEST(CutoutLevels, CountingInRunsCountsEveryTexelOnce)
{
    uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    CCoverageCounter whole, single;
    for (int level = 0; level < 3; ++level) {
        const size_t count = 1003 >> level;
        Bytes rgba(count * 4 + 1);
        for (size_t i = 0; i < count;) {
            // Opaque runs of 1 to 20 texels between single loose alphas.
            const size_t run = std::min<size_t>(1 + next() % 20, count - i);
            for (size_t k = 0; k < run; ++k, ++i)
                rgba[1 + i * 4 + 3] = 255;
            if (i < count)
                rgba[1 + i++ * 4 + 3] = uint8_t(next() >> 24);
        }
        // One byte in: the runs are read unaligned.
        whole.Add(level, rgba.data() + 1, count, Rgba8);
        for (size_t i = 0; i < count; ++i)
            single.Add(level, rgba.data() + 1 + i * 4, 1, Rgba8);
    }
    const TCutoutLevels a = whole.Levels(), b = single.Levels();
    EXPECT_EQ(a.Count, 3);
    for (int level = 1; level < 3; ++level)
        EXPECT_EQ(a.Low[level], b.Low[level]) << "level " << level;
    EXPECT_TRUE(a == b);
}

} // namespace
