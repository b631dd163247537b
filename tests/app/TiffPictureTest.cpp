// 16-bit TIFF read at its full depth: ImageMagick writes TIFFs of every layout from raw 16-bit
// samples chosen here, and the intake gives those samples back; damaged ones are refused.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/intake/ImageIntake.h"
#include "app/intake/PictureProblem.h"
#include "support/TempFolder.h"

namespace {

constexpr int Width = 32, Height = 16;

TIntakeResult DecodeBytes(std::vector<uint8_t> bytes)
{
    TIntakeSource source;
    source.Bytes = std::move(bytes);
    source.Format = "tif";
    const std::atomic<bool> cancel{false};
    return CImageIntake::Decode(std::move(source), 16384, cancel);
}

// Samples that use the low byte (they differ from every 8-bit value
// widened), alpha from transparent to opaque.
uint16_t SampleAt(int x, int y, int k)
{
    if (k == 3)
        return uint16_t(x == 0 ? 0 : x == 1 ? 65535 : 1000 + x * 1700 + y);
    return uint16_t(x * 1771 + y * 811 + k * 9001 + 3);
}

// ImageMagick's TIFF from raw samples, `channels` a pixel (1 grey, 3 RGB, 4
// RGBA); the file's bytes.
std::vector<uint8_t> MagickTiff(const TTempFolder &folder, int channels, const std::string &options)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            for (int k = 0; k < channels; ++k) {
                const uint16_t v = SampleAt(x, y, channels == 2 && k == 1 ? 3 : k);
                raw.push_back(uint8_t(v));
                raw.push_back(uint8_t(v >> 8));
            }
    const char *kind = channels == 1 ? "gray" : channels == 3 ? "rgb" : "rgba";
    WriteFileBytes(folder / "in.raw", raw);
    const std::string out = folder / "out.tif";
    const std::string command = "convert -size " + std::to_string(Width) + "x" + std::to_string(Height) +
                                " -depth 16 -endian LSB " + kind + ":" + std::string(folder / "in.raw") + " " +
                                options + " " + out + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFileBytes(out);
}

TEST(TiffPicture, SixteenBitTiffsKeepEverySample)
{
    struct TCase {
        const char *Name;
        int Channels;
        const char *Options;
    };
    const TCase cases[] = {
        {"RGB, uncompressed", 3, "-compress None"},
        {"RGBA, LZW", 4, "-compress LZW"},
        {"RGBA, deflate, big-endian", 4, "-compress Zip -endian MSB"},
        {"RGB in planes", 3, "-interlace Plane -compress None"},
        {"RGBA in tiles", 4, "-define tiff:tile-geometry=16x16 -compress LZW"},
        {"grey", 1, "-compress None"},
        {"RGBA, premultiplied", 4, "-define tiff:alpha=associated -compress None"},
    };
    TTempFolder folder;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TIntakeResult result = DecodeBytes(MagickTiff(folder, c.Channels, c.Options));
        ASSERT_EQ(result.Status, isOk) << PictureProblem(result, poFile);
        const TPixelImage &image = result.Image;
        ASSERT_EQ(image.Width(), uint32_t(Width));
        ASSERT_EQ(image.Height(), uint32_t(Height));
        EXPECT_EQ(image.Format().Sample, stUnorm16);
        const bool alpha = c.Channels == 4;
        ASSERT_EQ(image.Format().HasAlpha, alpha);
        int wrong = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                for (int k = 0; k < (alpha ? 4 : 3); ++k) {
                    uint16_t got;
                    std::memcpy(&got, image.Data() + image.RowBytes() * size_t(y) + (size_t(x) * (alpha ? 4 : 3) + size_t(k)) * 2, 2);
                    const int want = SampleAt(x, y, c.Channels == 1 ? 0 : k);
                    // A premultiplied colour under alpha 0 is gone; under
                    // small alpha it comes back to within 65535 / alpha.
                    const int a = SampleAt(x, y, 3);
                    const int tolerance = k < 3 && std::strstr(c.Name, "premultiplied") ? (a ? 65535 / a + 1 : 65535) : 0;
                    wrong += std::abs(int(got) - want) > tolerance;
                }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TiffPicture, DamagedSixteenBitTiffsAreRefused)
{
    TTempFolder folder;
    std::vector<uint8_t> whole = MagickTiff(folder, 3, "-compress None");
    // The directory's place (bytes 4 to 7, little-endian as ImageMagick
    // writes here) moved past the end, and the file cut short.
    std::vector<uint8_t> lost = whole;
    lost[7] = 0x7F;
    std::vector<uint8_t> cut = whole;
    cut.resize(cut.size() / 2);
    for (const auto &bytes : {lost, cut, std::vector<uint8_t>(whole.begin(), whole.begin() + 8)}) {
        const TIntakeResult result = DecodeBytes(bytes);
        EXPECT_TRUE(result.Image.Empty());
        EXPECT_EQ(PictureProblem(result, poFile), "Invalid bitmap in the file");
    }
}

} // namespace
