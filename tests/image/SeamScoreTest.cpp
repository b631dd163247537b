// The seam score (whole images, on threads, fed in bands) against textures
// whose scores are known in advance, and its printed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/SeamTextures.h"
#include "image/SeamScore.h"

namespace {

void ExpectWithin(const char *axis, double score, const TSeamBounds &bounds)
{
    if (bounds.Exact) {
        EXPECT_EQ(score, bounds.Min) << axis;
    } else {
        EXPECT_GE(score, bounds.Min) << axis;
        EXPECT_LE(score, bounds.Max) << axis;
    }
}

TSeamScore Measure(const TSeamTexture &t, unsigned threads = 0)
{
    return MeasureSeams(t.Pixels.data(), t.Width, t.Height, t.Channels, threads);
}

// Feeds rows to a meter in bands of the given heights, repeating the list
// until every row is in.
TSeamScore MeterInBands(const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t channels,
                        const std::vector<uint32_t> &bands)
{
    CSeamMeter meter(width, height, channels);
    const size_t rowBytes = size_t(width) * channels;
    for (uint32_t y = 0, band = 0; y < height; band = (band + 1) % uint32_t(bands.size())) {
        const uint32_t count = std::min(bands[band], height - y);
        meter.AddRows(pixels + y * rowBytes, count);
        y += count;
    }
    return meter.Finish();
}

void ExpectSameScore(const TSeamScore &actual, const TSeamScore &expected)
{
    EXPECT_EQ(actual.X, expected.X);
    EXPECT_EQ(actual.Y, expected.Y);
    for (const auto &[a, e] : {std::pair{&actual.AcrossEdge, &expected.AcrossEdge},
                               std::pair{&actual.DownEdge, &expected.DownEdge}}) {
        EXPECT_EQ(a->Difference, e->Difference);
        EXPECT_EQ(a->Typical, e->Typical);
        EXPECT_EQ(a->FullScale, e->FullScale);
    }
}

// The same texture with an alpha channel that varies on its own.
TSeamTexture WithAlpha(const TSeamTexture &rgb)
{
    TSeamTexture rgba(rgb.Width, rgb.Height, 4);
    for (size_t i = 0; i < size_t(rgb.Width) * rgb.Height; ++i) {
        std::copy_n(rgb.Pixels.data() + i * 3, 3, rgba.Pixels.data() + i * 4);
        rgba.Pixels[i * 4 + 3] = uint8_t(rgb.Pixels[i * 3] * 3 + i % 7);
    }
    return rgba;
}

TEST(SeamScore, SyntheticTexturesScoreAsExpected)
{
    for (const TSeamCase &c : SeamCases()) {
        SCOPED_TRACE(c.Name);
        const TSeamTexture texture = c.Make();
        const TSeamScore score = Measure(texture);
        ExpectWithin("x", score.X, c.X);
        ExpectWithin("y", score.Y, c.Y);
        // Turned a quarter, the texture swaps its axes' scores.
        TSeamTexture turned(texture.Height, texture.Width, texture.Channels);
        for (uint32_t y = 0; y < texture.Height; ++y)
            for (uint32_t x = 0; x < texture.Width; ++x)
                std::copy_n(texture.Pixels.data() + (size_t(y) * texture.Width + x) * 3, 3, turned.At(y, x));
        const TSeamScore turnedScore = Measure(turned);
        EXPECT_DOUBLE_EQ(turnedScore.X, score.Y);
        EXPECT_DOUBLE_EQ(turnedScore.Y, score.X);
    }
}

TEST(SeamScore, AlphaStepsCountAsSeams)
{
    TSeamTexture t(64, 32, 4);
    for (uint32_t y = 0; y < t.Height; ++y)
        for (uint32_t x = 0; x < t.Width; ++x) {
            uint8_t *p = t.At(x, y);
            p[0] = 200, p[1] = 100, p[2] = 50;
            p[3] = uint8_t(x * 4);
        }
    const TSeamScore score = Measure(t);
    EXPECT_GT(score.X, 10.0);
    EXPECT_EQ(score.Y, 1.0);
    EXPECT_EQ(score.AcrossEdge.FullScale, 4 * 255);
}

TEST(SeamScore, HeatMarksOnlyTheSeamedEdge)
{
    using namespace seam_textures;
    // A ramp across: every row's wrap pair jumps from white to black, while
    // the rows meet their wrapped neighbours exactly.
    const TSeamScore ramp = Measure(Grey([](uint32_t x, uint32_t) { return x * 255.0 / (Size - 1); }));
    ASSERT_EQ(ramp.AcrossEdge.Difference.size(), Size);
    ASSERT_EQ(ramp.DownEdge.Difference.size(), Size);
    for (uint32_t i = 0; i < Size; ++i) {
        EXPECT_EQ(ramp.AcrossEdge.Difference[i], 765u) << i;
        EXPECT_GT(ramp.AcrossEdge.Excess(i), 0.99f) << i;
        EXPECT_EQ(ramp.DownEdge.Excess(i), 0.0f) << i;
    }
    EXPECT_EQ(ramp.AcrossEdge.Excess(Size), 0.0f); // past the end

    // A checkerboard's wrap pairs are as strong as its own square edges.
    const TSeamScore board =
        Measure(Grey([](uint32_t x, uint32_t y) { return ((x / 16 + y / 16) % 2) ? 255.0 : 0.0; }));
    EXPECT_EQ(board.AcrossEdge.Typical, 765u);
    for (uint32_t i = 0; i < Size; ++i) {
        EXPECT_EQ(board.AcrossEdge.Excess(i), 0.0f) << i;
        EXPECT_EQ(board.DownEdge.Excess(i), 0.0f) << i;
    }
}

TEST(SeamScore, DegenerateInputs)
{
    struct TCase {
        const char *Name;
        uint32_t Width, Height, Channels;
        bool WithPixels;
        size_t AcrossLength, DownLength;
    };
    const TCase cases[] = {
        {"one pixel", 1, 1, 3, true, 1, 1},   {"one column", 1, 7, 4, true, 7, 1},
        {"one row", 5, 1, 3, true, 1, 5},     {"odd sizes", 3, 5, 3, true, 5, 3},
        {"no pixels", 4, 4, 3, false, 0, 0},  {"empty", 0, 4, 3, true, 0, 0},
        {"two channels", 4, 4, 2, true, 0, 0},
    };
    std::mt19937 random(3);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> pixels(size_t(c.Width) * c.Height * 4 + 1);
        for (uint8_t &p : pixels)
            p = uint8_t(random());
        const TSeamScore score =
            MeasureSeams(c.WithPixels ? pixels.data() : nullptr, c.Width, c.Height, c.Channels);
        if (c.WithPixels) {
            for (uint32_t band : {1u, 2u, 1000u}) {
                SCOPED_TRACE(band);
                ExpectSameScore(MeterInBands(pixels.data(), c.Width, c.Height, c.Channels, {band}), score);
            }
        }
        EXPECT_EQ(score.AcrossEdge.Difference.size(), c.AcrossLength);
        EXPECT_EQ(score.DownEdge.Difference.size(), c.DownLength);
        // Nothing to compare with on an axis of one pixel: it tiles perfectly.
        if (c.Width <= 1 || c.AcrossLength == 0) {
            EXPECT_EQ(score.X, 1.0);
        }
        if (c.Height <= 1 || c.DownLength == 0) {
            EXPECT_EQ(score.Y, 1.0);
        }
    }
}

TEST(SeamScore, ThreadCountDoesNotChangeTheResult)
{
    // Large enough to be split into bands and to have its pairs sampled.
    constexpr uint32_t w = 2048, h = 2050;
    TSeamTexture t(w, h, 3);
    std::mt19937 random(5);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            t.SetGrey(x, y, (x + y) / 16.0 + double(random() % 8));
    const TSeamScore one = Measure(t, 1);
    EXPECT_GT(one.X, 3.0);
    EXPECT_GT(one.Y, 3.0);
    for (unsigned threads : {2u, 3u}) {
        SCOPED_TRACE(threads);
        const TSeamScore many = Measure(t, threads);
        EXPECT_EQ(many.X, one.X);
        EXPECT_EQ(many.Y, one.Y);
        EXPECT_EQ(many.AcrossEdge.Difference, one.AcrossEdge.Difference);
        EXPECT_EQ(many.DownEdge.Difference, one.DownEdge.Difference);
        EXPECT_EQ(many.AcrossEdge.Typical, one.AcrossEdge.Typical);
        EXPECT_EQ(many.DownEdge.Typical, one.DownEdge.Typical);
    }
}

TEST(SeamMeter, AnyBandsGiveTheWholeTexturesScore)
{
    struct TCase {
        std::string Name;
        TSeamTexture Texture;
    };
    std::vector<TCase> cases;
    for (const TSeamCase &c : SeamCases()) {
        TSeamTexture rgb = c.Make();
        cases.push_back({c.Name + " rgba", WithAlpha(rgb)});
        cases.push_back({c.Name, std::move(rgb)});
    }
    // Large enough for the per-pair histograms to take a sample; odd sizes
    // so that the sample's phase shifts from row to row.
    for (uint32_t channels : {3u, 4u}) {
        TSeamTexture noise(1031, 1029, channels);
        std::mt19937 random(9);
        for (uint8_t &p : noise.Pixels)
            p = uint8_t(random());
        cases.push_back({"sampled noise " + std::to_string(channels), std::move(noise)});
    }
    const std::vector<std::vector<uint32_t>> splits = {{1}, {3, 5, 7, 11, 13}, {64}, {100000}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TSeamTexture &t = c.Texture;
        const TSeamScore whole = Measure(t);
        for (const std::vector<uint32_t> &bands : splits) {
            SCOPED_TRACE(bands.front());
            ExpectSameScore(MeterInBands(t.Pixels.data(), t.Width, t.Height, t.Channels, bands), whole);
        }
    }
}

TEST(SeamMeter, ScoresOnlyOnceEveryRowIsIn)
{
    const TSeamTexture t = seam_textures::Grey([](uint32_t x, uint32_t) { return x * 2.0; }, 16, 6);
    const size_t rowBytes = size_t(t.Width) * 3;
    CSeamMeter meter(t.Width, t.Height, 3);
    meter.AddRows(t.Pixels.data(), 4);
    meter.AddRows(nullptr, 1);
    EXPECT_EQ(meter.RowsAdded(), 4u);
    const TSeamScore early = meter.Finish();
    EXPECT_EQ(early.X, 1.0);
    EXPECT_TRUE(early.AcrossEdge.Difference.empty());

    // Rows past the height are left out; asking twice gives the same.
    std::vector<uint8_t> rest(t.Pixels.begin() + std::ptrdiff_t(4 * rowBytes), t.Pixels.end());
    rest.resize(rest.size() + 3 * rowBytes, 255);
    meter.AddRows(rest.data(), 5);
    EXPECT_EQ(meter.RowsAdded(), t.Height);
    const TSeamScore whole = Measure(t);
    EXPECT_GT(whole.X, 10.0);
    ExpectSameScore(meter.Finish(), whole);
    ExpectSameScore(meter.Finish(), whole);
}

TEST(SeamScore, FormatsWithAPointAndFixedDecimals)
{
    EXPECT_EQ(FormatSeamScore(1.0, 2), "1.00");
    EXPECT_EQ(FormatSeamScore(3.456, 2), "3.46");
    EXPECT_EQ(FormatSeamScore(127.0, 1), "127.0");
}

// 16-bit and half-float pictures are measured at their own depth: a
// picture widened from 8 bits scores as the 8-bit one does, on the whole
// and through the meter, and a seam finer than an 8-bit step still shows.
TEST(SeamScore, DeepPicturesAreMeasuredAtTheirOwnDepth)
{
    const auto widen = [](const TSeamTexture &t, TSampleType sample) {
        std::vector<uint8_t> deep(t.Pixels.size() * 2);
        for (size_t i = 0; i < t.Pixels.size(); ++i) {
            const uint16_t v = sample == stUnorm16 ? uint16_t(t.Pixels[i] * 257) : FloatToHalf(t.Pixels[i] / 255.0f);
            std::memcpy(deep.data() + 2 * i, &v, 2);
        }
        return deep;
    };
    for (const TSeamCase &c : SeamCases()) {
        const TSeamTexture texture = c.Make();
        const TSeamScore narrow = Measure(texture);
        for (const TSampleType sample : {stUnorm16, stHalf}) {
            SCOPED_TRACE(std::string(c.Name) + (sample == stHalf ? ", half" : ", 16-bit"));
            const TPixelFormat format{texture.Channels == 4, sample};
            const std::vector<uint8_t> deep = widen(texture, sample);
            const TSeamScore whole = MeasureSeams(deep.data(), texture.Width, texture.Height, format);
            // Halves of n / 255 are rounded to 11 bits: a step of one level
            // comes out a few percent off.
            const double near = sample == stUnorm16 ? 1e-9 : 0.1;
            EXPECT_NEAR(whole.X, narrow.X, near * narrow.X);
            EXPECT_NEAR(whole.Y, narrow.Y, near * narrow.Y);
            if (sample == stUnorm16) {
                EXPECT_EQ(whole.AcrossEdge.Difference, narrow.AcrossEdge.Difference);
                EXPECT_EQ(whole.DownEdge.Typical, narrow.DownEdge.Typical);
            }
            CSeamMeter meter(texture.Width, texture.Height, format);
            const size_t rowBytes = size_t(texture.Width) * format.BytesPerPixel();
            for (uint32_t y = 0; y < texture.Height; y += 5)
                meter.AddRows(deep.data() + y * rowBytes, std::min(5u, texture.Height - y));
            ExpectSameScore(meter.Finish(), whole);
        }
    }

    // A ramp along x of 3 steps of 65535 a column: its wrap jump of 189
    // steps is under one 8-bit step, so narrowed to 8 bits it is flat.
    constexpr uint32_t side = 64;
    std::vector<uint8_t> ramp(size_t(side) * side * 6), narrowed(size_t(side) * side * 3);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            for (uint32_t k = 0; k < 3; ++k) {
                const uint16_t v = uint16_t(30000 + 3 * x);
                std::memcpy(ramp.data() + ((size_t(y) * side + x) * 3 + k) * 2, &v, 2);
            }
    const TPixelFormat rgb16{false, stUnorm16};
    PixelsTo8(ramp.data(), rgb16, size_t(side) * side, narrowed.data());
    EXPECT_LT(MeasureSeams(narrowed.data(), side, side, 3u).X, 1.5) << "the seam shows at 8 bits";
    const TSeamScore deep = MeasureSeams(ramp.data(), side, side, rgb16);
    EXPECT_GT(deep.X, 20.0);
    EXPECT_EQ(deep.Y, 1.0);
}

} // namespace
