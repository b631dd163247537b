// The repetition score against textures whose answer is known: even ones near 1, one region
// standing out well above; and the banded meter against the whole picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/RepetitionScore.h"
#include "support/Noise.h"

namespace {

// Builds grey pictures from functions of x and y, scores them with MeasureRepetition and holds
// each score to known bounds. SmoothNoise gives a base, WithBlotch lays a disc over it, Picture
// turns the result into RGB bytes and Measure scores those. The same bytes then go through
// CRepetitionMeter in bands and must give the same answer. The generators, the band loop and the
// heat lookup all share Side as the picture size.
constexpr uint32_t Side = 256;
using TGrey = std::function<double(uint32_t x, uint32_t y)>;

// An RGB picture of greys from 0 .. 1.
std::vector<uint8_t> Picture(const TGrey &grey)
{
    std::vector<uint8_t> pixels(size_t(Side) * Side * 3);
    for (uint32_t y = 0; y < Side; ++y)
        for (uint32_t x = 0; x < Side; ++x) {
            const auto v = uint8_t(std::lround(std::clamp(grey(x, y), 0.0, 1.0) * 255.0));
            for (int c = 0; c < 3; ++c)
                pixels[(size_t(y) * Side + x) * 3 + size_t(c)] = v;
        }
    return pixels;
}

// Value noise on a wrapped lattice of Cells x Cells, smoothly interpolated:
// gentle variation around 0.5, the same on every run.
TGrey SmoothNoise(uint32_t cells, double amplitude)
{
    const std::vector<uint8_t> lattice = NoiseBytes(size_t(cells) * cells, 7);
    // Captured by value, so the returned function owns its lattice after this call ends.
    return [=](uint32_t x, uint32_t y) {
        // With 16 cells, x = 24 gives fx = 1.5: lattice column 1, halfway to column 2.
        const double fx = double(x) * cells / Side, fy = double(y) * cells / Side;
        const uint32_t x0 = uint32_t(fx), y0 = uint32_t(fy);
        const double tx = (1 - std::cos((fx - x0) * M_PI)) / 2, ty = (1 - std::cos((fy - y0) * M_PI)) / 2;
        // The modulo joins opposite edges: at x = 255 with 16 cells, x0 + 1 is 16 and reads column
        // 0.
        const auto at = [&](uint32_t i, uint32_t j) { return lattice[(j % cells) * cells + i % cells] / 255.0; };
        const double top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
        const double bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
        // Lattice values lie in 0 .. 1, so an amplitude of 0.2 keeps the result within 0.4 .. 0.6.
        return 0.5 + amplitude * (top * (1 - ty) + bottom * ty - 0.5);
    };
}

TGrey WithBlotch(TGrey base)
{
    return [=](uint32_t x, uint32_t y) {
        const double dx = double(x) - 90, dy = double(y) - 150;
        return dx * dx + dy * dy <= 18.0 * 18.0 ? 1.0 : base(x, y);
    };
}

TRepetition Measure(const std::vector<uint8_t> &pixels) { return MeasureRepetition(pixels.data(), Side, Side, Rgb8); }

TEST(RepetitionScore, KnownAnswers)
{
    const std::vector<uint8_t> white = NoiseBytes(size_t(Side) * Side * 3, 3);
    const std::vector<uint8_t> noise = NoiseBytes(size_t(Side) * Side, 11);
    const TGrey smooth = SmoothNoise(16, 0.2);
    // The blotch case is bounded relative to this score, because it is the same base without the
    // disc.
    const double smoothScore = Measure(Picture(smooth)).Score;

    const struct {
        const char *Name;
        std::vector<uint8_t> Pixels;
        double Low, High;
    } cases[] = {
        {"white noise", white, 1.0, 1.5},
        {"wrapped smooth noise", Picture(smooth), 1.0, 1.5},
        {"smooth noise with one bright blotch", Picture(WithBlotch(smooth)), 2.0 * smoothScore, 1e9},
        {"flat colour", Picture([](uint32_t, uint32_t) { return 0.4; }), 1.0, 1.0},
        {"one dark quarter",
         Picture([&](uint32_t x, uint32_t y) {
             // The noise adds about -0.05 .. 0.05, well under the 0.35 step between the dark
             // quarter and the rest.
             return (x < Side / 2 && y < Side / 2 ? 0.25 : 0.6) + (noise[size_t(y) * Side + x] - 128) / 2550.0;
         }),
         3.0, 1e9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRepetition whole = Measure(c.Pixels);
        EXPECT_GE(whole.Score, c.Low);
        EXPECT_LE(whole.Score, c.High);
        // Bands of any height give the whole picture's answer.
        CRepetitionMeter meter(Side, Side, Rgb8);
        // 256 rows make 36 bands of 7 and a last one of 4; std::min keeps that one inside the
        // pixels.
        for (uint32_t y = 0; y < Side; y += 7)
            meter.AddRows(c.Pixels.data() + size_t(y) * Side * 3, std::min(7u, Side - y));
        const TRepetition banded = meter.Finish();
        EXPECT_DOUBLE_EQ(banded.Score, whole.Score);
        EXPECT_EQ(banded.Heat, whole.Heat);
    }
}

// The heat marks the region that stands out, and only there.
TEST(RepetitionScore, HeatLiesOnTheBlotch)
{
    const TRepetition r = Measure(Picture(WithBlotch(SmoothNoise(16, 0.2))));
    ASSERT_EQ(r.Width, RepetitionReduced);
    ASSERT_EQ(r.Height, RepetitionReduced);
    // Multiplies before dividing, since y / Side alone would be 0 for every row.
    const auto heat = [&](uint32_t x, uint32_t y) { return r.Heat[size_t(y * r.Height / Side) * r.Width + x * r.Width / Side]; };
    EXPECT_GT(heat(90, 150), 128);
    EXPECT_EQ(heat(220, 30), 0);
    EXPECT_EQ(heat(10, 10), 0);
}

TEST(RepetitionScore, NothingToMeasureScoresOne)
{
    EXPECT_EQ(MeasureRepetition(nullptr, 0, 0, Rgb8).Score, 1.0);
    CRepetitionMeter unfinished(Side, Side, Rgb8);
    const std::vector<uint8_t> rows(size_t(Side) * 3 * 10, 200);
    // Only 10 of the 256 rows go in, so Finish must fall back to a score of 1 and no heat.
    unfinished.AddRows(rows.data(), 10);
    EXPECT_EQ(unfinished.Finish().Score, 1.0);
    EXPECT_TRUE(unfinished.Finish().Heat.empty());
}

} // namespace
