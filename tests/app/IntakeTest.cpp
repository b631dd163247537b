#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "app/intake/ImageIntake.h"
#include "platform/Clipboard.h"
#include "platform/ImageFile.h"
#include "support/EventWait.h"
#include "support/Image.h"
#include "support/PngBytes.h"
#include "texture/BitmapPixels.h"
#include "image/PngDecoder.h"
#include "image/PngRowStream.h"
#include "image/SeamScore.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 64 by 32 picture with every channel varying, alpha too (some pixels
// fully transparent, some half), written by the platform's PNG writer.
std::string SourcePng()
{
    static const std::string path = [] {
        const int width = 64, height = 32;
        std::vector<unsigned char> rgba(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned char *p = &rgba[(size_t(y) * width + size_t(x)) * 4];
                p[0] = uint8_t(x * 4);
                p[1] = uint8_t(y * 8);
                p[2] = uint8_t((x * y) & 0xFF);
                p[3] = uint8_t(x < 8 ? 0 : x < 16 ? 128 : 255);
            }
        const std::string file = TestOutputDir() + "/intake-source.png";
        EXPECT_TRUE(SavePngRGBA(file.c_str(), width, height, rgba.data()));
        return file;
    }();
    return path;
}

// What the toolkit's decoder makes of the bytes, as the paste read them
// before: opaque RGB rows.
TTestImage ToolkitPixels(const std::vector<uint8_t> &bytes)
{
    TBitmap bitmap;
    int width = 0, height = 0;
    EXPECT_EQ(DecodeImageData(bytes.data(), bytes.size(), bitmap, width, height), crOk);
    TPixelImage pixels;
    EXPECT_TRUE(pixels.Allocate(uint32_t(width), uint32_t(height), false));
    EXPECT_TRUE(ReadBitmapPixels(bitmap, -1, pixels));
    TTestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = pixels.Data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            image.SetRgb(x, y, (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    return image;
}

TTestImage ImageOf(const TPixelImage &pixels)
{
    TTestImage image(int(pixels.Width()), int(pixels.Height()));
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const uint8_t *p = pixels.Data() + (size_t(y) * pixels.Width() + size_t(x)) * 3;
            image.SetRgb(x, y, (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    return image;
}

// Reads a PNG through CPngRowStream, Reads[k] rows at the k-th read (the
// last size repeated), each read into a buffer of its own so that the
// stream cannot lean on rows it handed out before: the status and the rows.
CPngRowStream::TStatus StreamPng(const std::vector<uint8_t> &png, const std::vector<uint32_t> &reads,
                                 std::vector<uint8_t> &rgb, const std::atomic<bool> *cancel = nullptr,
                                 bool *threaded = nullptr)
{
    CPngRowStream stream;
    const CPngRowStream::TStatus opened = stream.Open(png.data(), png.size(), cancel);
    if (opened != CPngRowStream::rsOk)
        return opened;
    if (threaded)
        *threaded = stream.Threaded();
    const size_t rowBytes = size_t(stream.Width()) * 3;
    rgb.clear();
    for (size_t k = 0; stream.RowsRead() < stream.Height(); ++k) {
        const uint32_t n = std::min(reads[std::min(k, reads.size() - 1)], stream.Height() - stream.RowsRead());
        std::vector<uint8_t> band(n * rowBytes);
        const CPngRowStream::TStatus status = stream.ReadRows(band.data(), n);
        if (status != CPngRowStream::rsOk)
            return status;
        rgb.insert(rgb.end(), band.begin(), band.end());
    }
    return CPngRowStream::rsOk;
}

// A row at a time, uneven reads, and the whole image at once (the images
// here that decode are at most 1024 rows high).
const std::vector<std::vector<uint32_t>> StreamReads = {{1}, {3, 1, 7, 2}, {1024}};

// Runs one request through a pipeline of its own and waits for its result.
TIntakeResult RunRequest(std::function<TIntakeSource(const std::atomic<bool> &)> fetch, int maxTextureSize = 16384)
{
    CImageIntake intake;
    TIntakeResult result;
    bool done = false;
    TIntakeRequest request;
    request.Fetch = std::move(fetch);
    request.MaxTextureSize = maxTextureSize;
    request.Done = [&](TIntakeResult &r) {
        result = std::move(r);
        done = true;
    };
    intake.Start(std::move(request));
    EXPECT_TRUE(WaitUntil([&] { return done; })) << "no result";
    EXPECT_FALSE(intake.Busy());
    return result;
}

TIntakeResult RunBytes(const std::vector<uint8_t> &bytes, int maxTextureSize = 16384)
{
    return RunRequest(
        [bytes](const std::atomic<bool> &) {
            TIntakeSource source;
            source.Bytes = bytes;
            return source;
        },
        maxTextureSize);
}

struct TFormatCase {
    const char *Name;
    const char *Convert; // imagemagick's options and output type
    const char *Suffix;
    bool FastDecoder;    // decoded without the toolkit
    bool Streamed;       // a kind CPngRowStream takes
};

void PrintTo(const TFormatCase &c, std::ostream *os) { *os << c.Name; }

class IntakeFormatTest : public testing::TestWithParam<TFormatCase> {};

// Whatever the decoder, the worker gives the pixels the toolkit gave before.
TEST_P(IntakeFormatTest, GivesThePixelsTheToolkitGave)
{
    const TFormatCase &c = GetParam();
    const std::string file = TestOutputDir() + "/intake-" + c.Name + "." + c.Suffix;
    ASSERT_EQ(std::system(("convert " + SourcePng() + " " + c.Convert + file).c_str()), 0) << "imagemagick's convert";
    const std::vector<uint8_t> bytes = ReadBytes(file);
    CPngDecoder png;
    EXPECT_EQ(png.Open(bytes.data(), bytes.size()) == CPngDecoder::psOk, c.FastDecoder);
    std::vector<uint8_t> streamed;
    const CPngRowStream::TStatus opened = StreamPng(bytes, {5}, streamed);
    EXPECT_EQ(opened, c.Streamed ? CPngRowStream::rsOk : CPngRowStream::rsNotMine);

    TIntakeResult result = RunBytes(bytes);
    ASSERT_EQ(result.Status, isOk);
    EXPECT_EQ(result.Width, 64);
    EXPECT_EQ(result.Height, 32);
    ASSERT_FALSE(result.Image.HasAlpha());
    EXPECT_TRUE(ImagesMatch(std::string("intake_") + c.Name, ToolkitPixels(bytes), ImageOf(result.Image)));
    if (opened == CPngRowStream::rsOk) {
        EXPECT_TRUE(streamed == std::vector<uint8_t>(result.Image.Data(), result.Image.Data() + result.Image.Bytes()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, IntakeFormatTest,
    testing::Values(TFormatCase{"RgbPng", "-alpha off PNG24:", "png", true, true},
                    TFormatCase{"RgbaPng", "PNG32:", "png", true, true},
                    TFormatCase{"PalettePng", "-alpha off -colors 60 PNG8:", "png", true, false},
                    TFormatCase{"PalettePngWithTransparency", "PNG8:", "png", true, false},
                    TFormatCase{"Rgb16Png", "-alpha off -blur 0x3 -depth 16 PNG48:", "png", true, false},
                    TFormatCase{"Rgba16Png", "-blur 0x3 -depth 16 PNG64:", "png", true, false},
                    TFormatCase{"GreyPng", "-alpha off -colorspace Gray -depth 8 -define png:color-type=0 PNG:", "png",
                                true, false},
                    TFormatCase{"GreyAlphaPng", "-colorspace Gray -define png:color-type=4 PNG:", "png", true, false},
                    TFormatCase{"InterlacedPng", "-interlace PNG PNG32:", "png", true, false},
                    TFormatCase{"Interlaced16Png", "-interlace PNG -depth 16 PNG64:", "png", false, false},
                    TFormatCase{"Bmp", "-alpha off BMP3:", "bmp", false, false},
                    TFormatCase{"Jpeg", "-alpha off -quality 90 JPEG:", "jpg", false, false}),
    [](const testing::TestParamInfo<TFormatCase> &info) { return std::string(info.param.Name); });

TEST(IntakeChecks, RefusalsComeFromTheHeaderInThePastesOrder)
{
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Bytes;
        int MaxTextureSize;
        TIntakeStatus Status;
        int Width, Height, Limit;
    };
    const std::vector<uint8_t> source = ReadBytes(SourcePng());
    std::vector<uint8_t> truncated = source;
    truncated.resize(truncated.size() / 2);
    const TCase cases[] = {
        {"more than any decoder holds", PngClaimingSize(70000, 70000, 2), 16384, isTooLarge, 70000, 70000, 0},
        {"held, but not a power of two", PngClaimingSize(100, 64, 2), 16384, isNotPowerOfTwo, 100, 64, 0},
        {"a power of two beyond GL's limit", PngClaimingSize(8192, 16, 2), 4096, isTooLarge, 8192, 16, 4096},
        {"not a power of two and beyond GL's limit", PngClaimingSize(8000, 16, 2), 4096, isNotPowerOfTwo, 8000, 16, 0},
        {"pixel data cut short", truncated, 16384, isInvalid, 0, 0, 0},
        {"no picture at all", {'h', 'e', 'l', 'l', 'o'}, 16384, isInvalid, 0, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TIntakeResult result = RunBytes(c.Bytes, c.MaxTextureSize);
        EXPECT_EQ(result.Status, c.Status);
        if (c.Status != isInvalid) {
            EXPECT_EQ(result.Width, c.Width);
            EXPECT_EQ(result.Height, c.Height);
            EXPECT_EQ(result.Limit, c.Limit);
        }
        EXPECT_TRUE(result.Image.Empty());
    }
}

// A PNG written here rather than by a library, so that the filters, the
// split into IDAT chunks and the shape are the test's choice: row y is
// filtered with filter (y + FirstFilter) % 5 (5 makes an unknown filter on
// the last row); the zlib stream is made of stored blocks, its checksum
// wrong when asked.
struct TPngLayout {
    uint32_t Width, Height;
    bool Alpha;
    int FirstFilter;
    size_t ChunkBytes; // the most image data an IDAT chunk holds
};

std::vector<uint8_t> PngOf(const std::vector<uint8_t> &pixels, const TPngLayout &l, bool badLastFilter = false,
                           bool badChecksum = false)
{
    const size_t bpp = l.Alpha ? 4 : 3, rowBytes = l.Width * bpp;
    std::vector<uint8_t> filtered;
    const std::vector<uint8_t> zeros(rowBytes, 0);
    for (uint32_t y = 0; y < l.Height; ++y) {
        const uint8_t *row = pixels.data() + y * rowBytes;
        const uint8_t *up = y ? row - rowBytes : zeros.data();
        const int filter = (int(y) + l.FirstFilter) % 5;
        filtered.push_back(badLastFilter && y + 1 == l.Height ? 5 : uint8_t(filter));
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
            filtered.push_back(uint8_t(row[i] - predicted[filter]));
        }
    }
    std::vector<uint8_t> stream = {0x78, 0x01};
    for (size_t at = 0; at < filtered.size();) {
        const size_t n = std::min<size_t>(65535, filtered.size() - at);
        stream.push_back(at + n == filtered.size() ? 1 : 0);
        for (uint16_t v : {uint16_t(n), uint16_t(~n)}) {
            stream.push_back(uint8_t(v));
            stream.push_back(uint8_t(v >> 8));
        }
        stream.insert(stream.end(), filtered.begin() + long(at), filtered.begin() + long(at + n));
        at += n;
    }
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t b : filtered) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(uint8_t((((s2 << 16) | s1) ^ uint32_t(badChecksum)) >> shift));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {l.Width, l.Height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(v >> shift));
    for (uint8_t b : {8, l.Alpha ? 6 : 2, 0, 0, 0})
        header.push_back(b);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
    for (size_t at = 0; at < stream.size(); at += l.ChunkBytes)
        AppendChunk(png, "IDAT",
                    std::vector<uint8_t>(stream.begin() + long(at),
                                         stream.begin() + long(std::min(stream.size(), at + l.ChunkBytes))));
    AppendChunk(png, "IEND", {});
    return png;
}

// Noise: every filter meets every kind of neighbour.
std::vector<uint8_t> NoisePixels(const TPngLayout &l)
{
    std::vector<uint8_t> pixels(size_t(l.Width) * l.Height * (l.Alpha ? 4 : 3));
    uint32_t seed = l.Width * 7919u + l.Height;
    for (uint8_t &p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = uint8_t(seed >> 24);
    }
    return pixels;
}

std::vector<uint8_t> WithoutAlpha(const std::vector<uint8_t> &pixels, bool alpha)
{
    if (!alpha)
        return pixels;
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < pixels.size(); i += 4)
        rgb.insert(rgb.end(), pixels.begin() + long(i), pixels.begin() + long(i + 3));
    return rgb;
}

// Decodes with the whole-image path or row by row; the status, and the
// pixels when they decoded.
CPngDecoder::TStatus DecodePng(const std::vector<uint8_t> &png, bool whole, std::vector<uint8_t> &rgb,
                               bool cancel = false)
{
    CPngDecoder decoder;
    decoder.WholeImageLimit = whole ? UINT64_MAX : 0;
    const CPngDecoder::TStatus opened = decoder.Open(png.data(), png.size());
    if (opened != CPngDecoder::psOk)
        return opened;
    TPixelImage image;
    EXPECT_TRUE(image.Allocate(decoder.Width(), decoder.Height(), false));
    const std::atomic<bool> cancelled{cancel};
    const CPngDecoder::TStatus status = decoder.DecodeRGB(image, &cancelled);
    if (status == CPngDecoder::psOk) {
        EXPECT_EQ(decoder.DecodedWhole(), whole);
        rgb.assign(image.Data(), image.Data() + image.Bytes());
    }
    return status;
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
        const std::vector<uint8_t> png = PngOf(pixels, c.Layout);
        const std::vector<uint8_t> expected = WithoutAlpha(pixels, c.Layout.Alpha);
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

// A 2048 x 1024 RGBA picture (RGB when asked) written by real encoders, so
// that the zlib stream's matches reach back across the stream's bands and
// the filters are the encoder's choice; enough image data for the stream's
// thread and a full ring of bands.
std::vector<uint8_t> LargePng(bool alpha)
{
    static const std::string rgbaFile = [] {
        const int width = 2048, height = 1024;
        std::vector<unsigned char> rgba(size_t(width) * height * 4);
        uint32_t seed = 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                unsigned char *p = &rgba[(size_t(y) * width + size_t(x)) * 4];
                p[0] = uint8_t(x / 3 + y / 5);
                p[1] = uint8_t((x % 64) * (y % 48));
                p[2] = uint8_t(x % 97 < 30 ? seed >> 24 : x ^ y);
                p[3] = uint8_t(x % 200 < 150 ? 255 : y);
            }
        const std::string file = TestOutputDir() + "/intake-large.png";
        EXPECT_TRUE(SavePngRGBA(file.c_str(), width, height, rgba.data()));
        return file;
    }();
    static const std::string rgbFile = [] {
        const std::string file = TestOutputDir() + "/intake-large-rgb.png";
        EXPECT_EQ(std::system(("convert " + rgbaFile + " -alpha off PNG24:" + file).c_str()), 0)
            << "imagemagick's convert";
        return file;
    }();
    return ReadBytes(alpha ? rgbaFile : rgbFile);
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
    const std::vector<uint8_t> good = PngOf(pixels, layout);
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
        {"an unknown filter", PngOf(pixels, layout, true)},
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

// The header's height set to Height, its checksum made right again.
std::vector<uint8_t> WithHeight(std::vector<uint8_t> png, uint32_t height)
{
    for (int i = 0; i < 4; ++i)
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    const uint32_t crc = Crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// The stream takes nothing on trust that the chunk checksums let through:
// it refuses image data that is not exactly the image, where the decoder's
// last path may be lenient.
TEST(PngDecoding, StreamRefusesImageDataThatIsNotExactlyTheImage)
{
    const TPngLayout layout{33, 9, true, 0, 200};
    const std::vector<uint8_t> pixels = NoisePixels(layout);
    const std::vector<uint8_t> good = PngOf(pixels, layout);
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Png;
    };
    const TCase cases[] = {
        {"a row more image data than the header says", WithHeight(good, layout.Height - 1)},
        {"a row less image data than the header says", WithHeight(good, layout.Height + 1)},
        {"a zlib checksum that does not match", PngOf(pixels, layout, false, true)},
        {"compressed data damaged early in a large image", WithDamagedStream(LargePng(true), 0.2)},
        {"compressed data damaged late in a large image", WithDamagedStream(LargePng(false), 0.9)},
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
    std::vector<uint8_t> band(size_t(stream.Width()) * 3 * 10);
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

TEST(IntakeChecks, BytesThatDoNotDecodeAreFollowedByTheSourcesNextOffer)
{
    const std::vector<uint8_t> good = ReadBytes(SourcePng());
    int asked = 0;
    const TIntakeResult result = RunRequest([&](const std::atomic<bool> &) {
        TIntakeSource broken;
        broken.Bytes = {0x89, 'P', 'N', 'G', 'n', 'o', 't'};
        broken.Fallback = [&](const std::atomic<bool> &) {
            ++asked;
            TIntakeSource next;
            next.Bytes = good;
            return next;
        };
        return broken;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.Status, isOk);
    EXPECT_EQ(result.Width, 64);
}

// A fetch that holds until released, or until its request is cancelled.
struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
    int Entered = 0;

    // Waits for the gate; false when Cancel came first.
    bool Pass(const std::atomic<bool> &Cancel)
    {
        std::unique_lock<std::mutex> lock(Lock);
        ++Entered;
        Changed.notify_all();
        while (!Open && !Cancel)
            Changed.wait_for(lock, std::chrono::milliseconds(5));
        return !Cancel;
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(Lock);
        Open = true;
        Changed.notify_all();
    }
    bool WaitEntered(int count)
    {
        std::unique_lock<std::mutex> lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(10), [&] { return Entered >= count; });
    }
};

TEST(IntakeOrder, TheNewestRequestWinsAndTheSupersededOneIsNeverDelivered)
{
    CImageIntake intake;
    TGate gate;
    const std::vector<uint8_t> png = ReadBytes(SourcePng());
    std::vector<std::string> events;
    auto request = [&](const std::string &name, bool gated) {
        TIntakeRequest r;
        r.Fetch = [&, gated](const std::atomic<bool> &cancel) {
            TIntakeSource source;
            if (gated && !gate.Pass(cancel))
                source.Status = isUnreachable;
            else
                source.Bytes = png;
            return source;
        };
        r.MaxTextureSize = 4096;
        r.Sized = [&, name](int, int) { events.push_back(name + " sized"); };
        r.Done = [&, name](TIntakeResult &result) {
            events.push_back(name + " done " + std::to_string(int(result.Status)));
        };
        return r;
    };
    intake.Start(request("first", true));
    ASSERT_TRUE(gate.WaitEntered(1));
    intake.Start(request("second", false));
    EXPECT_TRUE(intake.Busy());
    ASSERT_TRUE(WaitUntil([&] { return !intake.Busy(); }));
    // Let anything still queued for the first one arrive.
    intake.Start(request("third", false));
    ASSERT_TRUE(WaitUntil([&] { return !intake.Busy(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"second sized", "second done 0", "third sized", "third done 0"}));
}

TEST(IntakeOrder, EndingThePipelineDuringAFetchStopsAtOnceWithoutCallbacks)
{
    TGate gate;
    bool called = false;
    const auto start = std::chrono::steady_clock::now();
    {
        CImageIntake intake;
        TIntakeRequest r;
        r.Fetch = [&](const std::atomic<bool> &cancel) {
            gate.Pass(cancel);
            return TIntakeSource{};
        };
        r.Done = [&](TIntakeResult &) { called = true; };
        intake.Start(std::move(r));
        ASSERT_TRUE(gate.WaitEntered(1));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Nothing was left queued for the user-interface thread either.
    Application->ProcessMessages();
    EXPECT_FALSE(called);
}

} // namespace

// A request as the window makes it: the pixels come in bands. Level 0 is
// put together again from them, with how often a picture (re)started.
struct TBandedRun {
    TIntakeResult Result;
    std::vector<uint8_t> Level0;
    int Starts = 0;
    int SmallerLevelRows = 0;
};

TBandedRun RunBanded(const std::vector<uint8_t> &bytes)
{
    TBandedRun run;
    CImageIntake intake;
    bool done = false;
    TIntakeRequest request;
    request.Fetch = [bytes](const std::atomic<bool> &) {
        TIntakeSource source;
        source.Bytes = bytes;
        return source;
    };
    request.MaxTextureSize = 16384;
    request.Band = [&run](TIntakeBand &band) {
        if (band.First) {
            ++run.Starts;
            run.Level0.assign(size_t(band.Width) * band.Height * 3, 0);
        }
        for (const TIntakeBand::TLevelRows &rows : band.Levels) {
            if (rows.Level > 0) {
                ++run.SmallerLevelRows;
                continue;
            }
            const size_t rowBytes = size_t(band.Width) * 3;
            ASSERT_LE((size_t(rows.FirstRow) + rows.Rows) * rowBytes, run.Level0.size());
            std::copy(rows.Pixels.begin(), rows.Pixels.end(), run.Level0.begin() + long(rows.FirstRow * rowBytes));
        }
    };
    request.Done = [&](TIntakeResult &r) {
        run.Result = std::move(r);
        done = true;
    };
    intake.Start(std::move(request));
    EXPECT_TRUE(WaitUntil([&] { return done; })) << "no result";
    return run;
}

// The window's way: every kind of picture arrives in bands with the pixels
// the whole-image way gives, its seams measured as on the whole image, and
// no full-size image left over.
TEST(IntakeBands, EveryKindArrivesInBandsWithTheWholeImagesPixels)
{
    const struct {
        const char *Name;
        const char *Convert;
        const char *Suffix;
    } cases[] = {
        {"RgbPng", "-alpha off PNG24:", "png"},
        {"RgbaPng", "PNG32:", "png"},
        {"PalettePng", "-alpha off -colors 60 PNG8:", "png"},
        {"Rgb16Png", "-alpha off -blur 0x3 -depth 16 PNG48:", "png"},
        {"GreyPng", "-alpha off -colorspace Gray -depth 8 -define png:color-type=0 PNG:", "png"},
        {"Bmp", "-alpha off BMP3:", "bmp"},
        {"Jpeg", "-alpha off -quality 90 JPEG:", "jpg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = TestOutputDir() + "/banded-" + c.Name + "." + c.Suffix;
        ASSERT_EQ(std::system(("convert " + SourcePng() + " " + c.Convert + file).c_str()), 0) << "imagemagick's convert";
        const std::vector<uint8_t> bytes = ReadBytes(file);
        const TIntakeResult whole = RunBytes(bytes);
        ASSERT_EQ(whole.Status, isOk);
        const TBandedRun run = RunBanded(bytes);
        ASSERT_EQ(run.Result.Status, isOk);
        EXPECT_TRUE(run.Result.Banded);
        EXPECT_TRUE(run.Result.Image.Empty());
        EXPECT_EQ(run.Starts, 1);
        EXPECT_GT(run.SmallerLevelRows, 0) << "the smaller levels come with the bands";
        EXPECT_TRUE(run.Level0 == std::vector<uint8_t>(whole.Image.Data(), whole.Image.Data() + whole.Image.Bytes()));
        const TSeamScore seams = MeasureSeams(whole.Image.Data(), 64, 32, 3);
        ASSERT_TRUE(run.Result.HasSeams);
        EXPECT_EQ(run.Result.Seams.X, seams.X);
        EXPECT_EQ(run.Result.Seams.Y, seams.Y);
        EXPECT_EQ(run.Result.Thumbnail.Width(), 64u);
    }
}

// A streamed picture that turns out damaged near its end starts over from
// the whole-image decoders, whose verdict stands: here they forgive a
// stream checksum that does not match, so the picture arrives in full.
TEST(IntakeBands, APictureDamagedPartWayStartsOverWithTheWholeImageDecoders)
{
    const std::vector<uint8_t> good = LargePng(false);
    const std::vector<uint8_t> badChecksum = WithDamagedStream(good, 0.9999999);
    std::vector<uint8_t> rgb;
    ASSERT_EQ(StreamPng(badChecksum, {64}, rgb), CPngRowStream::rsInvalid) << "the stream refuses it";
    std::vector<uint8_t> expected;
    ASSERT_EQ(DecodePng(good, false, expected), CPngDecoder::psOk);

    const TBandedRun run = RunBanded(badChecksum);
    ASSERT_EQ(run.Result.Status, isOk);
    EXPECT_EQ(run.Starts, 2) << "streamed first, then again from the whole image";
    EXPECT_TRUE(run.Level0 == expected);

    // Damage the whole-image decoders refuse too: the bands sent count for
    // nothing and the picture is invalid.
    const TBandedRun broken = RunBanded(WithDamagedStream(good, 0.5));
    EXPECT_EQ(broken.Result.Status, isInvalid);
    EXPECT_FALSE(broken.Result.Banded);
}
