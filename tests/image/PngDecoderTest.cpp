// The PNG decoders (CPngDecoder whole or row by row, CPngRowStream read in
// bands of any height) against PNGs written byte by byte, PNGs from real
// encoders, and damage of every kind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "image/PixelImage.h"
#include "image/PngDecoder.h"
#include "image/PngRowStream.h"
#include "support/Image.h"
#include "support/Noise.h"
#include "support/PictureFormats.h"
#include "support/PngBytes.h"
#include "support/PngDecoding.h"

namespace {

class PngKindTest : public testing::TestWithParam<TPictureFormat> {};

// Each decoder takes the kinds it knows, gives the colours the toolkit's
// decoder gives (at 8 bits), and leaves every other kind to the next
// decoder.
TEST_P(PngKindTest, EachDecoderTakesItsKindsWithTheToolkitsPixels)
{
    const TPictureFormat &f = GetParam();
    const std::vector<uint8_t> bytes = PictureBytes(f);
    const TTestImage expected = ToolkitPixels(bytes);
    ASSERT_EQ(expected.Width, 64);
    ASSERT_EQ(expected.Height, 32);

    CPngDecoder png;
    EXPECT_EQ(png.Open(bytes.data(), bytes.size()) == CPngDecoder::psOk, f.FastDecoder);
    if (f.FastDecoder) {
        TPixelImage image;
        ASSERT_TRUE(image.Allocate(png.Width(), png.Height(), png.Format()));
        ASSERT_EQ(png.Decode(image), CPngDecoder::psOk);
        // Sixteen bits may round to 8 one step apart from the toolkit.
        const int tolerance = png.Format().Sample == stUnorm16 ? 1 : 0;
        EXPECT_TRUE(ImagesMatch(std::string("png_decoder_") + f.Name, expected, ImageOf(image), tolerance));
    }

    std::vector<uint8_t> streamed;
    const CPngRowStream::TStatus opened = StreamPng(bytes, {5}, streamed);
    EXPECT_EQ(opened, f.Streamed ? CPngRowStream::rsOk : CPngRowStream::rsNotMine);
    if (opened == CPngRowStream::rsOk) {
        const int bpp = std::string(f.Name) == "RgbaPng" ? 4 : 3;
        ASSERT_EQ(streamed.size(), size_t(64) * 32 * bpp);
        EXPECT_TRUE(ImagesMatch(std::string("png_stream_") + f.Name, expected,
                                ImageFromPixels(64, 32, streamed.data(), bpp)));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngKindTest, testing::ValuesIn(PictureFormats()),
                         [](const testing::TestParamInfo<TPictureFormat> &info) { return std::string(info.param.Name); });

// Noise: every filter meets every kind of neighbour.
std::vector<uint8_t> NoisePixels(const TPngLayout &l)
{
    return NoiseBytes(size_t(l.Width) * l.Height * (l.Alpha ? 4 : 3), l.Width * 7919u + l.Height);
}

TEST(PngDecoding, EveryPathGivesTheWrittenPixels)
{
    struct TCase {
        const char *Name;
        TPngLayout Layout;
    };
    const TCase cases[] = {
        {"1 x 1 RGB", {1, 1, false, 4, 1000}},
        {"1 x 1 RGBA", {1, 1, true, 3, 1000}},
        {"odd width RGB, every filter, many chunks", {37, 11, false, 0, 50}},
        {"odd width RGBA, every filter, tiny chunks", {37, 11, true, 2, 7}},
        {"one pixel column, every filter on the first row's turn", {1, 10, true, 1, 4096}},
        {"rows longer than a stored block", {23001, 5, false, 3, 100000}},
        {"wide RGBA rows, one chunk", {4099, 6, true, 4, 1u << 30}},
        {"RGB enough for the stream's thread", {1501, 800, false, 2, 1u << 16}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> pixels = NoisePixels(c.Layout);
        const std::vector<uint8_t> png = EncodePng(pixels, c.Layout);
        // Alpha and all: every path keeps it.
        const std::vector<uint8_t> &expected = pixels;
        for (bool whole : {true, false}) {
            SCOPED_TRACE(whole ? "whole image" : "row by row");
            std::vector<uint8_t> rgb;
            ASSERT_EQ(DecodePng(png, whole, rgb), CPngDecoder::psOk);
            EXPECT_TRUE(rgb == expected);
        }
        for (const std::vector<uint32_t> &reads : StreamReads) {
            SCOPED_TRACE("streamed, first read " + std::to_string(reads[0]) + " rows");
            std::vector<uint8_t> rgb;
            ASSERT_EQ(StreamPng(png, reads, rgb), CPngRowStream::rsOk);
            EXPECT_TRUE(rgb == expected);
        }
    }
}

TEST(PngDecoding, LargeImagesStreamOnAThreadAndGiveTheDecodersPixels)
{
    for (bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        const std::vector<uint8_t> png = LargePng(alpha);
        std::vector<uint8_t> expected, rows;
        ASSERT_EQ(DecodePng(png, false, expected), CPngDecoder::psOk);
        ASSERT_EQ(DecodePng(png, true, rows), CPngDecoder::psOk);
        EXPECT_TRUE(rows == expected);
        for (const std::vector<uint32_t> &reads : StreamReads) {
            SCOPED_TRACE("first read " + std::to_string(reads[0]) + " rows");
            std::vector<uint8_t> rgb;
            bool threaded = false;
            ASSERT_EQ(StreamPng(png, reads, rgb, nullptr, &threaded), CPngRowStream::rsOk);
            EXPECT_TRUE(threaded);
            EXPECT_TRUE(rgb == expected);
        }
    }
}

TEST(PngDecoding, DamagedImageDataIsRefusedByEveryPath)
{
    const TPngLayout layout{33, 9, true, 0, 200};
    const std::vector<uint8_t> pixels = NoisePixels(layout);
    const std::vector<uint8_t> good = EncodePng(pixels, layout);
    std::vector<uint8_t> badCrc = good;
    // The first IDAT's checksum: after the signature, IHDR, tEXt and the
    // chunk's own length, type and data.
    badCrc[8 + 25 + 22 + 8 + layout.ChunkBytes] ^= 1;
    std::vector<uint8_t> cutShort = good;
    cutShort.resize(good.size() / 2);
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Png;
    };
    const TCase cases[] = {
        {"an IDAT checksum that does not match", badCrc},
        {"the file cut in the middle of the image data", cutShort},
        {"an unknown filter", EncodePng(pixels, layout, true)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool whole : {true, false}) {
            SCOPED_TRACE(whole ? "whole image" : "row by row");
            std::vector<uint8_t> rgb;
            EXPECT_EQ(DecodePng(c.Png, whole, rgb), CPngDecoder::psInvalid);
        }
        for (const std::vector<uint32_t> &reads : StreamReads) {
            std::vector<uint8_t> rgb;
            EXPECT_EQ(StreamPng(c.Png, reads, rgb), CPngRowStream::rsInvalid) << "first read " << reads[0];
        }
    }
    std::vector<uint8_t> rgb;
    EXPECT_EQ(DecodePng(good, true, rgb, true), CPngDecoder::psCancelled);
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(StreamPng(good, {1}, rgb, &cancelled), CPngRowStream::rsCancelled);
}

// The stream takes nothing on trust that the chunk checksums let through:
// it refuses image data that is not exactly the image, where the decoder's
// last path may be lenient.
TEST(PngDecoding, StreamRefusesImageDataThatIsNotExactlyTheImage)
{
    const TPngLayout layout{33, 9, true, 0, 200};
    const std::vector<uint8_t> pixels = NoisePixels(layout);
    const std::vector<uint8_t> good = EncodePng(pixels, layout);
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Png;
    };
    const TCase cases[] = {
        {"a row more image data than the header says", PngWithHeight(good, layout.Height - 1)},
        {"a row less image data than the header says", PngWithHeight(good, layout.Height + 1)},
        {"a zlib checksum that does not match", EncodePng(pixels, layout, false, true)},
        {"compressed data damaged early in a large image", PngWithDamagedStream(LargePng(true), 0.2)},
        {"compressed data damaged late in a large image", PngWithDamagedStream(LargePng(false), 0.9)},
        {"a header claiming 16384 x 16384 over a few bytes", PngClaimingSize(16384, 16384)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const std::vector<uint32_t> &reads : StreamReads) {
            std::vector<uint8_t> rgb;
            EXPECT_EQ(StreamPng(c.Png, reads, rgb), CPngRowStream::rsInvalid) << "first read " << reads[0];
        }
    }
}

TEST(PngDecoding, StreamStopsWhenCancelledOrDestroyedMidImage)
{
    const std::vector<uint8_t> png = LargePng(true);
    std::atomic<bool> cancel{false};
    CPngRowStream stream;
    ASSERT_EQ(stream.Open(png.data(), png.size(), &cancel), CPngRowStream::rsOk);
    ASSERT_TRUE(stream.Threaded());
    std::vector<uint8_t> band(size_t(stream.Width()) * stream.Format().BytesPerPixel() * 10);
    ASSERT_EQ(stream.ReadRows(band.data(), 10), CPngRowStream::rsOk);
    cancel = true;
    EXPECT_EQ(stream.ReadRows(band.data(), 10), CPngRowStream::rsCancelled);
    cancel = false;
    EXPECT_EQ(stream.ReadRows(band.data(), 1), CPngRowStream::rsCancelled) << "a cancelled stream stays cancelled";
    EXPECT_EQ(stream.RowsRead(), 10u);

    // Left before the first read, with the thread a ring of bands ahead,
    // and somewhere in the middle: the stream stops its thread and frees
    // everything (the sanitizers watch), without waiting for the image.
    for (uint32_t rows : {0u, 1u, 10u, 700u}) {
        CPngRowStream left;
        ASSERT_EQ(left.Open(png.data(), png.size()), CPngRowStream::rsOk);
        for (uint32_t read = 0; read < rows; read += 10)
            ASSERT_EQ(left.ReadRows(band.data(), 10), CPngRowStream::rsOk);
    }
}

} // namespace
