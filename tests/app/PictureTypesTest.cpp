// The picture types read by libraries of their own (TGA of every kind and Radiance .hdr through
// stb_image, OpenEXR through its library): each decodes to the pixels it was written with, keeps
// its alpha and depth, and a damaged or oversized one is refused before anything is shown.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/intake/ImageIntake.h"
#include "app/intake/PictureProblem.h"
#include "image/PixelFormat.h"
#include "support/PictureWriters.h"
#include "support/PngBytes.h"
#include "support/TempFolder.h"

namespace {

// All the tests in this file reach the decoder through here, with the picture in memory and its
// type passed as the format name. 16384 is the largest side the decoder is told to accept; formats
// that need more memory a pixel stop earlier, as the last test shows.
TIntakeResult DecodeBytes(std::vector<uint8_t> bytes, const std::string &type)
{
    TIntakeSource source;
    source.Bytes = std::move(bytes);
    source.Format = type;
    // The flag is const and false, so no decode here ends by being cancelled and every status
    // comes from the bytes themselves.
    const std::atomic<bool> cancel{false};
    return CImageIntake::Decode(std::move(source), 16384, cancel);
}

// Colours with runs (for run-length packets) and a varied tail, alpha in
// steps: 0xRRGGBBAA.
uint32_t Pattern(int x, int y)
{
    // The first five pixels of a row are equal and opaque, which gives a run-length encoder a run
    // before the varied pixels begin.
    if (x < 5)
        return 0x40A0C0FFu;
    // Pixel (7, 3) gives red 112, green 96, blue 168 and, as 7 % 3 is 1, alpha 128: 0x7060A880.
    // Red and green are not masked, so the pattern holds for at most 16 columns and 8 rows; at y =
    // 8 the green would spill into the red.
    return uint32_t(x * 16) << 24 | uint32_t(y * 32) << 16 | uint32_t((x * y * 8) & 0xFF) << 8 |
           uint32_t(x % 3 == 0 ? 0 : x % 3 == 1 ? 128 : 255);
}

// Few colours, for the palette.
uint32_t FewColours(int x, int y) { return (x / 4 + y) % 2 ? 0xFF000080u : 0x10E030FFu; }

// The multiplication copies one byte into red, green and blue, and the alpha is full: (2, 3) gives
// 35, so 0x232323FF. The byte must stay below 256, which 16 columns and 8 rows do with 247 at
// most.
uint32_t Grey(int x, int y) { return uint32_t(x * 16 + y) * 0x01010100u | 0xFF; }

TEST(PictureTypes, EveryTgaKindDecodesToItsPixels)
{
    struct TCase {
        const char *Name;
        // The cases fill this with the TGA image type (1 colour-mapped, 2 true colour, 3 grey),
        // the bits, the run-length flag and two flags for row order and version. For the
        // colour-mapped cases the bits are those of a palette entry.
        TTgaLayout Layout;
        uint32_t (*Colour)(int, int);
        // Whether the decoded format must have an alpha channel. Where it is false the colour
        // function's alpha byte is never compared, so FewColours may return a half-transparent red
        // for a 24-bit palette.
        bool Alpha;
    };
    const TCase cases[] = {
        {"24-bit, bottom-up, version 1.0", {2, 24, false, false, false}, Pattern, false},
        {"24-bit, top-down, version 2.0", {2, 24, false, true, true}, Pattern, false},
        {"32-bit with alpha, run-length encoded", {2, 32, true, false, false}, Pattern, true},
        {"32-bit, top-down, run-length encoded, version 2.0", {2, 32, true, true, true}, Pattern, true},
        {"16-bit", {2, 16, false, false, false}, Pattern, false},
        {"16-bit, run-length encoded", {2, 16, true, true, false}, Pattern, false},
        {"8-bit grey", {3, 8, false, false, false}, Grey, false},
        {"8-bit grey, run-length encoded", {3, 8, true, false, true}, Grey, false},
        {"colour-mapped, 24-bit palette", {1, 24, false, false, false}, FewColours, false},
        {"colour-mapped, run-length encoded", {1, 24, true, true, false}, FewColours, false},
    };
    const int width = 16, height = 8;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TIntakeResult result = DecodeBytes(EncodeTga(width, height, c.Layout, c.Colour), "tga");
        // A failed ASSERT leaves the whole test, so the pixel loops never read rows of a picture
        // that is missing or of another size.
        ASSERT_EQ(result.Status, isOk);
        ASSERT_EQ(result.Width, width);
        ASSERT_EQ(result.Height, height);
        EXPECT_EQ(result.Image.Format(), (TPixelFormat{c.Alpha, stUnorm8}));
        const size_t channels = result.Image.Format().Channels();
        // Wrong samples are counted and checked once a picture, so a bad decode gives one failure
        // with a number rather than hundreds.
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t rgba = c.Colour(x, y);
                uint8_t expected[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
                // A 16-bit pixel keeps only the top five bits of each colour, so the written value
                // cannot come back: 0x40 is 64, 64 >> 3 is 8, and 8 * 255 / 31 is 65 after
                // truncation.
                if (c.Layout.Bits == 16 && c.Layout.Type == 2)
                    for (int k = 0; k < 3; ++k) // five bits stretched to eight
                        expected[k] = uint8_t((expected[k] >> 3) * 255 / 31);
                // The same y serves bottom-up and top-down files, so the decoder has to have
                // undone the file's row order.
                const uint8_t *p = result.Image.Row(uint32_t(y)) + size_t(x) * channels;
                for (size_t k = 0; k < channels; ++k)
                    wrong += p[k] != expected[k];
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PictureTypes, RadianceAndOpenExrKeepTheirRangeAsHalves)
{
    const int width = 16, height = 8;
    // Red runs from 3 to 243 and green from 7 to 217, while blue stays at 255. Eight significant
    // bits fit a half exactly, which is why the test below can compare without a tolerance.
    const auto mantissas = [](int x, int y) { return uint32_t(x * 16 + 3) << 16 | uint32_t(y * 30 + 7) << 8 | 255; };
    {
        SCOPED_TRACE("Radiance, 2^-7 a step: up to almost 2");
        TIntakeResult result = DecodeBytes(EncodeHdr(width, height, 129, mantissas), "hdr");
        ASSERT_EQ(result.Status, isOk);
        EXPECT_EQ(result.Image.Format(), (TPixelFormat{false, stHalf}));
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k) {
                    // The shared exponent 129 scales a mantissa by 2^(129 - 136), or 1/128. At x =
                    // 1 the red mantissa is 19, so 0.1484375 is expected.
                    const float expected = float((mantissas(x, y) >> (16 - 8 * k)) & 0xFF) / 128.0f;
                    uint16_t half;
                    std::memcpy(&half, result.Image.Row(uint32_t(y)) + (size_t(x) * 3 + k) * 2, 2);
                    wrong += HalfToFloat(half) != expected;
                }
        EXPECT_EQ(wrong, 0);
    }
    TTempFolder folder;
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "OpenEXR RGBA" : "OpenEXR RGB");
        const size_t channels = alpha ? 4 : 3;
        std::vector<uint16_t> halves(size_t(width) * height * channels);
        // The values step by a quarter from -1 to 8, all exact in a half. The period of 37 shares
        // no factor with the channel counts or the row length, so swapped channels or rows would
        // not match by chance.
        for (size_t i = 0; i < halves.size(); ++i)
            halves[i] = FloatToHalf(float(i % 37) * 0.25f - 1.0f); // below 0 and above 1 too
        const std::string path = folder / "picture.exr";
        ASSERT_TRUE(WriteExr(path, width, height, alpha, halves));
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        TIntakeResult result = DecodeBytes(bytes, "");
        ASSERT_EQ(result.Status, isOk);
        EXPECT_EQ(result.Image.Format(), (TPixelFormat{alpha, stHalf}));
        // The size has to be settled first, because the memcmp below reads that many bytes from
        // both buffers: 768 for RGB and 1024 for RGBA.
        ASSERT_EQ(result.Image.Bytes(), halves.size() * 2);
        EXPECT_EQ(std::memcmp(result.Image.Data(), halves.data(), halves.size() * 2), 0);

        // Cut short: refused, never shown half-read.
        TIntakeResult cut = DecodeBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * 2 / 3)), "");
        EXPECT_EQ(cut.Status, isInvalid);
        EXPECT_TRUE(cut.Image.Empty());
    }
}

// Bad input of the new kinds, each answered with the window's words.
TEST(PictureTypes, BadInputIsRefusedWithItsMessage)
{
    TTgaLayout layout;
    // The file holds pixels for 4 x 4 only; the false claim is made in bytes 12 to 15, the
    // header's width and height.
    std::vector<uint8_t> huge = EncodeTga(4, 4, layout, Pattern);
    // 65536 does not fit the fields: 65535 is the largest a TGA can claim.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    std::vector<uint8_t> header = EncodeTga(2, 2, layout, Pattern);
    header.resize(18 + 5); // two pixels of four
    TTempFolder folder;
    std::vector<uint16_t> halves(size_t(8) * 8 * 4, FloatToHalf(0.5f));
    ASSERT_TRUE(WriteExr(folder / "a.exr", 8, 8, true, halves));
    std::vector<uint8_t> exrHeader = ReadFileBytes(folder / "a.exr");
    // Forty bytes hold the magic number and the version but not the whole list of attributes that
    // has to follow.
    exrHeader.resize(40);
    std::vector<uint8_t> png16 = ReadFileBytes(std::string(TT_SOURCE_DIR) + "/tests/data/pngsuite/basn6a16.png");
    png16.resize(png16.size() / 2);
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Bytes;
        const char *Type;
        const char *Says;
    };
    const TCase cases[] = {
        {"a TGA claiming 65535 x 65535", huge, "tga", "Bitmap is too large to paste: 65535 x 65535 pixels"},
        {"a TGA cut short in its pixels", header, "tga", "Invalid bitmap in the file"},
        {"an EXR cut short in its header", exrHeader, "exr", "Invalid bitmap in the file"},
        {"a 16-bit PNG cut short", png16, "png", "Invalid bitmap in the file"},
        {"a Radiance picture with no size line", std::vector<uint8_t>{'#', '?', 'R', 'G', 'B', 'E', '\n', '\n'}, "hdr",
         "Invalid bitmap in the file"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TIntakeResult result = DecodeBytes(c.Bytes, c.Type);
        EXPECT_TRUE(result.Image.Empty());
        EXPECT_EQ(PictureProblem(result, poFile), c.Says);
    }
}

// Two bytes a sample hold twice the memory: such pictures stop at 8192 a
// side, with the limit named, while 8-bit RGBA goes to 16384.
TEST(PictureTypes, WidePicturesAreRefusedAboveTheirLimitFromTheHeader)
{
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Bytes;
        const char *Says;
    };
    // The third argument is the PNG colour type, 2 for RGB and 6 for RGBA. The 16384 x 1024
    // picture has fewer pixels than 8192 x 8192 and is still refused, so the limit is on each side
    // and not on the area.
    const TCase cases[] = {
        {"16-bit RGB PNG 16384 x 16384", PngClaimingSize(16384, 16384, 2, 16),
         "Bitmap is too large to paste: 16384 x 16384 pixels (the largest is 8192 x 8192)"},
        {"16-bit RGBA PNG 16384 x 1024", PngClaimingSize(16384, 1024, 6, 16),
         "Bitmap is too large to paste: 16384 x 1024 pixels (the largest is 8192 x 8192)"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TIntakeResult result = DecodeBytes(c.Bytes, "png");
        EXPECT_EQ(PictureProblem(result, poFile), c.Says);
    }
}

} // namespace
