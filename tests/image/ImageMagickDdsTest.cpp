// DDS files written by ImageMagick (DXT1, DXT5) read here and compared with ImageMagick's own
// decode of them: an outside encoder and an outside reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "image/DdsPicture.h"
#include "image/PixelImage.h"
#include "support/TempFolder.h"

namespace {

// A 64 x 64 RGBA picture with smooth ramps, hard edges and an alpha ramp:
// the kinds of block that take every BC1 and BC3 path.
std::vector<uint8_t> Pattern(bool Alpha)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool edge = ((x / 8) + (y / 8)) % 3 == 0;
            rgba.push_back(uint8_t(edge ? 250 : x * 4));
            rgba.push_back(uint8_t(edge ? 20 : y * 4));
            rgba.push_back(uint8_t((x * y * 7) & 255));
            rgba.push_back(uint8_t(Alpha ? (x + y) * 2 : 255));
        }
    return rgba;
}

TEST(ImageMagickDdsTest, DxtFilesMatchImageMagicksOwnDecode)
{
    struct TCase {
        const char *Compression;
        bool Alpha;
        // Largest difference a channel may show: the formats leave the
        // rounding of their interpolated values to the decoder.
        int Tolerance;
    };
    for (const TCase &c : {TCase{"dxt1", false, 1}, TCase{"dxt5", true, 1}}) {
        SCOPED_TRACE(c.Compression);
        const TTempFolder folder;
        const std::string raw = folder.Path() + "/in.rgba", dds = folder.Path() + "/out.dds",
                          back = folder.Path() + "/back.rgba";
        WriteFileBytes(raw, Pattern(c.Alpha));
        const std::string encode = "convert -size 64x64 -depth 8 rgba:" + raw + " -define dds:compression=" +
                                   c.Compression + " -define dds:mipmaps=0 " + dds + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(encode.c_str()), 0) << "ImageMagick's convert (package imagemagick)";
        ASSERT_EQ(std::system(("convert " + dds + " -depth 8 rgba:" + back + " >/dev/null 2>&1").c_str()), 0);
        const std::vector<uint8_t> file = ReadFileBytes(dds), reference = ReadFileBytes(back);
        ASSERT_EQ(reference.size(), 64u * 64u * 4u);

        CDdsPicture picture;
        ASSERT_EQ(picture.Open(file.data(), file.size(), "dds"), CPictureDecoder::dsOk);
        TPixelImage image;
        ASSERT_TRUE(image.Allocate(picture.Width(), picture.Height(), picture.Format()));
        ASSERT_EQ(picture.Decode(image), CPictureDecoder::dsOk);
        const size_t channels = image.Format().Channels();
        int worst = 0;
        for (size_t i = 0; i < 64u * 64u; ++i)
            for (size_t ch = 0; ch < channels; ++ch) {
                const int diff = std::abs(int(image.Data()[i * channels + ch]) - int(reference[i * 4 + ch]));
                worst = std::max(worst, diff);
                if (diff > c.Tolerance)
                    ADD_FAILURE() << "texel " << i % 64 << ", " << i / 64 << " channel " << ch << ": "
                                  << int(image.Data()[i * channels + ch]) << " here, " << int(reference[i * 4 + ch])
                                  << " by ImageMagick";
                if (::testing::Test::HasFailure())
                    return;
            }
        RecordProperty(std::string("worst_") + c.Compression, worst);
    }
}

} // namespace
