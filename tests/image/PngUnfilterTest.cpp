// Row unfiltering checked against libspng: images of every PNG pixel size written with each filter
// alone, and PngSuite's filter files, unfiltered row by row and in runs must give libspng's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <isa-l/igzip_lib.h>
#include <iterator>
#include <memory>
#include <random>
#include <spng.h>
#include <string>
#include <utility>
#include <vector>

#include "image/PngChunks.h"
#include "image/PngUnfilter.h"

namespace {

using TSpng = std::unique_ptr<spng_ctx, void (*)(spng_ctx *)>;

// The image data of a PNG inflated: every row's filter byte and filtered
// bytes, as they stand in the file. Empty when it does not inflate.
std::vector<uint8_t> FilteredRows(const std::vector<uint8_t> &png, size_t expected)
{
    std::vector<uint8_t> rows(expected);
    CPngImageData chunks(png.data(), png.size());
    inflate_state state{};
    isal_inflate_init(&state);
    state.crc_flag = ISAL_ZLIB;
    state.next_out = rows.data();
    state.avail_out = uint32_t(rows.size());
    while (state.block_state != ISAL_BLOCK_FINISH) {
        if (state.avail_in == 0) {
            const uint8_t *part = nullptr;
            size_t size = 0;
            if (chunks.Next(part, size) != CPngImageData::ipData)
                return {};
            state.next_in = const_cast<uint8_t *>(part);
            state.avail_in = uint32_t(size);
        }
        if (isal_inflate(&state) != ISAL_DECOMP_OK)
            return {};
    }
    return state.avail_out == 0 ? rows : std::vector<uint8_t>();
}

// A non-interlaced PNG unfiltered row by row by UnfilterPngRow, into rows
// apart and, again, in place, each compared with libspng's bytes as stored
// (SPNG_FMT_PNG, 16-bit samples put back in the file's byte order).
// The filters met are added to Seen.
void ExpectUnfilteredAsLibspng(const std::vector<uint8_t> &png, const std::string &name, bool seen[5])
{
    TSpng ctx(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    size_t size = 0;
    ASSERT_TRUE(ctx && spng_set_png_buffer(ctx.get(), png.data(), png.size()) == 0 &&
                spng_get_ihdr(ctx.get(), &header) == 0 &&
                spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size) == 0)
        << name;
    ASSERT_EQ(header.interlace_method, 0) << name;
    std::vector<uint8_t> expected(size);
    ASSERT_EQ(spng_decode_image(ctx.get(), expected.data(), size, SPNG_FMT_PNG, 0), 0) << name;
    // libspng hands 16-bit samples over in the machine's order; the file,
    // which unfiltering works on, has them most significant byte first.
    if (header.bit_depth == 16)
        for (size_t i = 0; i + 1 < size; i += 2)
            std::swap(expected[i], expected[i + 1]);

    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const size_t bits = size_t(header.bit_depth) * size_t(channels[header.color_type]);
    const size_t bpp = (bits + 7) / 8, rowBytes = (size_t(header.width) * bits + 7) / 8;
    ASSERT_EQ(size, rowBytes * header.height) << name;
    const std::vector<uint8_t> filtered = FilteredRows(png, (rowBytes + 1) * header.height);
    ASSERT_FALSE(filtered.empty()) << name << ": the image data does not inflate";

    for (const bool inPlace : {false, true}) {
        std::vector<uint8_t> rows(size), work = filtered;
        for (size_t y = 0; y < header.height; ++y) {
            uint8_t *in = &work[y * (rowBytes + 1)];
            uint8_t *out = inPlace ? in + 1 : &rows[y * rowBytes];
            const uint8_t *above = y == 0 ? nullptr : inPlace ? in - rowBytes : out - rowBytes;
            seen[in[0] % 5] = true;
            ASSERT_TRUE(UnfilterPngRow(in[0], in + 1, above, out, rowBytes, bpp)) << name << " row " << y;
            if (inPlace)
                std::copy(out, out + rowBytes, &rows[y * rowBytes]);
        }
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(rows[i], expected[i]) << name << (inPlace ? " in place" : "") << ": byte " << i % rowBytes
                                            << " of row " << i / rowBytes;
    }
    // In runs of rows, as the decoders take them: every run length puts
    // rows of the same filter together, and their pairs at every offset.
    for (const size_t run : {size_t(2), size_t(3), size_t(64)})
        for (const bool inPlace : {false, true}) {
            std::vector<uint8_t> rows(size), work = filtered;
            const size_t stride = rowBytes + 1;
            for (size_t y = 0; y < header.height; y += run) {
                uint8_t *in = &work[y * stride];
                uint8_t *out = inPlace ? in + 1 : &rows[y * rowBytes];
                const size_t outStride = inPlace ? stride : rowBytes;
                const uint8_t *above = y == 0 ? nullptr : out - outStride;
                const size_t count = std::min<size_t>(run, header.height - y);
                ASSERT_TRUE(UnfilterPngRows(in, stride, above, out, outStride, count, rowBytes, bpp))
                    << name << " rows " << y << " on";
                if (inPlace)
                    for (size_t k = 0; k < count; ++k)
                        std::copy(out + k * stride, out + k * stride + rowBytes, &rows[(y + k) * rowBytes]);
            }
            ASSERT_EQ(rows, expected) << name << " in runs of " << run << (inPlace ? " in place" : "");
        }
}

struct TKind {
    const char *Name;
    uint8_t ColourType, BitDepth; // bytes a pixel: 1, 2, 3, 4, 6, 8
};

std::vector<uint8_t> EncodeNoise(const TKind &kind, uint32_t width, uint32_t height, int filter)
{
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const size_t bytes = size_t(width) * height * size_t(channels[kind.ColourType]) * (kind.BitDepth / 8);
    // Noise over smooth steps: every predictor is right and wrong somewhere,
    // and sums wrap past 255.
    std::vector<uint8_t> pixels(bytes);
    std::mt19937 random(width * 31 + height);
    for (size_t i = 0; i < bytes; ++i)
        pixels[i] = uint8_t((i % 7) * 40 + random() % 24 - (i / 97) % 5);
    TSpng ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = kind.BitDepth;
    header.color_type = kind.ColourType;
    int error = -1;
    if (ctx && spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1) == 0 && spng_set_ihdr(ctx.get(), &header) == 0 &&
        spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, filter) == 0 &&
        spng_encode_image(ctx.get(), pixels.data(), bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        size_t size = 0;
        std::unique_ptr<uint8_t, void (*)(void *)> buffer(
            static_cast<uint8_t *>(spng_get_png_buffer(ctx.get(), &size, &error)), free);
        if (buffer && error == 0)
            return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
    }
    return {};
}

// Every pixel size with each filter alone (and all five chosen row by
// row), at widths that leave the vector loops nothing, a tail, or many
// steps.
TEST(PngUnfilter, EveryFilterAndPixelSizeGivesLibspngsRows)
{
    const TKind kinds[] = {{"Grey8", SPNG_COLOR_TYPE_GRAYSCALE, 8},     {"GreyAlpha8", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8},
                           {"Rgb8", SPNG_COLOR_TYPE_TRUECOLOR, 8},      {"Rgba8", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8},
                           {"Rgb16", SPNG_COLOR_TYPE_TRUECOLOR, 16},    {"Rgba16", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16}};
    const struct {
        const char *Name;
        int Choice, Filter; // the filter all rows must have, -1 for any
    } filters[] = {{"None", SPNG_FILTER_CHOICE_NONE, 0}, {"Sub", SPNG_FILTER_CHOICE_SUB, 1},
                   {"Up", SPNG_FILTER_CHOICE_UP, 2},     {"Average", SPNG_FILTER_CHOICE_AVG, 3},
                   {"Paeth", SPNG_FILTER_CHOICE_PAETH, 4}, {"Adaptive", SPNG_FILTER_CHOICE_ALL, -1}};
    for (const TKind &kind : kinds)
        for (const auto &filter : filters)
            for (const uint32_t width : {1u, 6u, 33u, 301u}) {
                const std::string name = std::string(kind.Name) + "/" + filter.Name + "/" + std::to_string(width);
                const std::vector<uint8_t> png = EncodeNoise(kind, width, 9, filter.Choice);
                ASSERT_FALSE(png.empty()) << name << ": libspng did not encode";
                bool seen[5] = {};
                ExpectUnfilteredAsLibspng(png, name, seen);
                if (filter.Filter >= 0) {
                    EXPECT_TRUE(seen[filter.Filter]) << name << ": the filter was never used";
                }
                if (HasFatalFailure())
                    return;
            }
}

// PngSuite's files of one filter each (grey and RGB), and its other plain
// 8- and 16-bit files of every pixel size.
TEST(PngUnfilter, PngSuiteFilesGiveLibspngsRows)
{
    bool seen[5] = {};
    for (const char *file : {"f00n0g08", "f00n2c08", "f01n0g08", "f01n2c08", "f02n0g08", "f02n2c08", "f03n0g08",
                             "f03n2c08", "f04n0g08", "f04n2c08", "basn0g08", "basn0g16", "basn2c08", "basn2c16",
                             "basn4a08", "basn4a16", "basn6a08", "basn6a16"}) {
        std::ifstream in(std::string(TT_SOURCE_DIR) + "/tests/data/pngsuite/" + file + ".png", std::ios::binary);
        const std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(png.empty()) << file;
        ExpectUnfilteredAsLibspng(png, file, seen);
        if (HasFatalFailure())
            return;
    }
    for (int filter = 0; filter < 5; ++filter)
        EXPECT_TRUE(seen[filter]) << "filter " << filter << " never met";
}

} // namespace
