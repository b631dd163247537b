// Mipmap chains on the processor: one halving step against GLU's rule, and
// the chain of a picture that arrives in bands against halving it whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/LinearLight.h"
#include "image/MipmapBands.h"
#include "image/Mipmaps.h"
#include "support/GluHalve.h"
#include "support/Noise.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Halved(const Bytes &level, uint32_t width, uint32_t height, size_t bpp)
{
    Bytes out(size_t(std::max(1u, width / 2)) * std::max(1u, height / 2) * bpp);
    HalveImage(level.data(), width, height, bpp, out.data());
    return out;
}

TEST(Mipmaps, HalvingFollowsGlusRule)
{
    const struct {
        const char *Name;
        uint32_t Width, Height;
        int Bpp;
    } cases[] = {
        {"square RGB", 64, 64, 3},
        {"wide RGBA", 256, 32, 4},
        {"one column", 1, 128, 3},
        {"one row", 128, 1, 4},
        {"one pixel", 1, 1, 3},
        {"odd sides drop their last pixels", 5, 3, 3},
        {"shared out over two threads", 2048, 1024, 4},
        {"one long row over two threads", 1u << 20, 1, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes level = NoiseBytes(size_t(c.Width) * c.Height * size_t(c.Bpp), c.Width + c.Height);
        EXPECT_TRUE(Halved(level, c.Width, c.Height, size_t(c.Bpp)) ==
                    GluHalve(level, int(c.Width), int(c.Height), c.Bpp));
    }
}

// Every row of every level below the picture comes exactly once, and the
// levels are those of halving the whole picture level after level.
TEST(MipmapBands, BandsGiveTheChainOfTheWholePicture)
{
    const struct {
        const char *Name;
        uint32_t Width, Height;
        size_t Bpp, BandBytes;
    } cases[] = {
        {"square, many bands", 64, 64, 3, 64 * 3 * 4},
        {"wide RGBA", 256, 32, 4, 256 * 4 * 8},
        {"narrow column that goes to one", 2, 128, 3, 2 * 3 * 16},
        {"one column", 1, 64, 3, 3 * 8},
        {"one row", 128, 1, 3, 1},
        {"one pixel", 1, 1, 3, 1},
        {"one band", 32, 16, 3, size_t(4) << 20},
        {"odd size in one band", 12, 5, 3, 12 * 3},
        {"bands of the default size", 2048, 1024, 4, size_t(4) << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes pixels = NoiseBytes(size_t(c.Width) * c.Height * c.Bpp, c.Width * 7 + c.Height);
        std::vector<Bytes> chain{pixels};
        std::vector<std::pair<uint32_t, uint32_t>> sizes{{c.Width, c.Height}};
        while (sizes.back() != std::pair<uint32_t, uint32_t>{1, 1}) {
            const auto [w, h] = sizes.back();
            chain.push_back(Halved(chain.back(), w, h, c.Bpp));
            sizes.emplace_back(std::max(1u, w / 2), std::max(1u, h / 2));
        }

        std::vector<Bytes> built(chain.size());
        std::vector<std::vector<int>> given(chain.size());
        for (size_t level = 1; level < chain.size(); ++level) {
            built[level].assign(chain[level].size(), 0);
            given[level].assign(sizes[level].second, 0);
        }
        auto emit = [&](const CMipmapBands::TRows &rows) {
            ASSERT_GE(rows.Level, 1);
            ASSERT_LT(size_t(rows.Level), chain.size());
            const auto [w, h] = sizes[size_t(rows.Level)];
            ASSERT_EQ(rows.Width, w) << "level " << rows.Level;
            ASSERT_LE(uint64_t(rows.FirstRow) + rows.Rows, h) << "level " << rows.Level;
            const size_t rowBytes = size_t(w) * c.Bpp;
            std::copy_n(rows.Pixels, rows.Rows * rowBytes, built[size_t(rows.Level)].begin() + long(rows.FirstRow * rowBytes));
            for (uint32_t r = 0; r < rows.Rows; ++r)
                ++given[size_t(rows.Level)][rows.FirstRow + r];
        };
        CMipmapBands bands(c.Width, c.Height, c.Bpp, c.BandBytes);
        for (uint32_t y = 0; y < c.Height; y += bands.BandRows())
            bands.AddBand(pixels.data() + size_t(y) * c.Width * c.Bpp, emit);
        bands.Finish(emit);

        for (size_t level = 1; level < chain.size(); ++level) {
            EXPECT_TRUE(std::all_of(given[level].begin(), given[level].end(), [](int n) { return n == 1; }))
                << "level " << level << ": a row missing or given twice";
            EXPECT_TRUE(built[level] == chain[level]) << "level " << level;
        }
    }
}

} // namespace

namespace {

// Halving in linear light: the light of four texels averaged, not their
// sRGB values; a uniform level halves to itself at every value; alpha is
// averaged as it is.
TEST(Mipmaps, LinearLightAveragesLight)
{
    // A 1-pixel black and white checker: a quarter of the light of white
    // twice over is half the light, 188 in sRGB (128 averaged as values).
    std::vector<uint8_t> checker(8 * 8 * 4);
    for (size_t i = 0; i < 64; ++i) {
        const uint8_t v = ((i % 8) + (i / 8)) % 2 ? 255 : 0;
        checker[i * 4] = checker[i * 4 + 1] = checker[i * 4 + 2] = v;
        checker[i * 4 + 3] = i % 2 ? 255 : 0;
    }
    std::vector<uint8_t> half(4 * 4 * 4), plain(half.size());
    HalveImageLinearLight(checker.data(), 8, 8, Rgba8, half.data());
    HalveImage(checker.data(), 8, 8, Rgba8, plain.data());
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(half[i * 4], 188);
        EXPECT_EQ(half[i * 4 + 2], 188);
        EXPECT_EQ(half[i * 4 + 3], 128) << "alpha is averaged as it is";
        EXPECT_EQ(plain[i * 4], 128);
    }
    // One row and one column average pairs in light too.
    std::vector<uint8_t> row = {0, 0, 0, 255, 255, 255}, out(3);
    HalveImageLinearLight(row.data(), 2, 1, Rgb8, out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{188, 188, 188}));
    HalveImageLinearLight(row.data(), 1, 2, Rgb8, out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{188, 188, 188}));

    for (int v = 0; v < 256; ++v) {
        std::vector<uint8_t> uniform(2048 * 2 * 3, uint8_t(v)), below(1024 * 3);
        HalveImageLinearLight(uniform.data(), 2048, 2, Rgb8, below.data());
        ASSERT_EQ(below, std::vector<uint8_t>(1024 * 3, uint8_t(v))) << v;
    }
}

// Against the sRGB curve itself, in double precision: every colour sample
// of a halving of noise (RGB and RGBA, 2 x 2 blocks and a single row and
// column) is the nearest 8-bit value of the mean light, to within the
// tables' step of light (a twentieth of a level where the curve is
// steepest).
TEST(Mipmaps, LinearLightIsTheNearestValueOfTheMeanLight)
{
    const auto light = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const auto encoded = [](double l) {
        return 255.0 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
    };
    const struct {
        const char *Name;
        uint32_t Width, Height;
        TPixelFormat Format;
    } cases[] = {{"RGB", 64, 32, Rgb8},
                 {"RGBA", 32, 16, Rgba8},
                 {"one row", 256, 1, Rgb8},
                 {"one column", 1, 128, Rgba8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t channels = c.Format.Channels();
        const std::vector<uint8_t> picture = NoiseBytes(size_t(c.Width) * c.Height * channels, c.Width + 3);
        const uint32_t w = std::max(1u, c.Width / 2), h = std::max(1u, c.Height / 2);
        std::vector<uint8_t> half(size_t(w) * h * channels);
        HalveImageLinearLight(picture.data(), c.Width, c.Height, c.Format, half.data());
        const uint32_t dx = c.Width > 1 ? 2 : 1, dy = c.Height > 1 ? 2 : 1;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (size_t k = 0; k < 3; ++k) {
                    double sum = 0;
                    for (uint32_t j = 0; j < dy; ++j)
                        for (uint32_t i = 0; i < dx; ++i)
                            sum += light(picture[((size_t(y) * dy + j) * c.Width + x * dx + i) * channels + k] / 255.0);
                    const double exact = encoded(sum / (dx * dy));
                    ASSERT_NEAR(half[(size_t(y) * w + x) * channels + k], exact, 0.55)
                        << x << ", " << y << " channel " << k;
                }
    }
}

// A picture in bands halves in light exactly as it does whole.
TEST(MipmapBands, LinearLightBandsGiveTheWholeChain)
{
    const uint32_t width = 64, height = 64;
    const std::vector<uint8_t> picture = NoiseBytes(size_t(width) * height * 3, 5);
    std::vector<std::vector<uint8_t>> whole = {picture};
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        std::vector<uint8_t> below(size_t(std::max(1u, w / 2)) * std::max(1u, h / 2) * 3);
        HalveImageLinearLight(whole.back().data(), w, h, Rgb8, below.data());
        whole.push_back(std::move(below));
    }
    std::vector<std::vector<uint8_t>> banded(whole.size());
    for (size_t k = 1; k < whole.size(); ++k)
        banded[k].resize(whole[k].size());
    CMipmapBands bands(width, height, Rgb8, size_t(width) * 3 * 8);
    bands.SetLinearLight(true);
    const auto put = [&](const CMipmapBands::TRows &rows) {
        const size_t rowBytes = size_t(rows.Width) * 3;
        std::copy(rows.Pixels, rows.Pixels + rowBytes * rows.Rows, banded[size_t(rows.Level)].begin() +
                                                                     std::ptrdiff_t(rowBytes * rows.FirstRow));
    };
    for (uint32_t y = 0; y < height; y += bands.BandRows())
        bands.AddBand(picture.data() + size_t(y) * width * 3, put);
    bands.Finish(put);
    for (size_t k = 1; k < whole.size(); ++k)
        EXPECT_EQ(banded[k], whole[k]) << "level " << k;
}

} // namespace
