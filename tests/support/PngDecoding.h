// Running the tool's own PNG decoders the ways their callers do, and a large
// PNG written by real encoders for them to work on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/PixelImage.h"
#include "image/PngDecoder.h"
#include "image/PngRowStream.h"
#include "support/Image.h"
#include "support/TempFolder.h"

// A decoded image of any format as 8-bit RGBA for comparisons (an image
// without alpha gets 255).
inline TTestImage ImageOf(const TPixelImage &image)
{
    const size_t pixels = size_t(image.Width()) * image.Height();
    std::vector<uint8_t> narrow(pixels * image.Format().Channels());
    PixelsTo8(image.Data(), image.Format(), pixels, narrow.data());
    TTestImage out(int(image.Width()), int(image.Height()));
    const size_t channels = image.Format().Channels();
    for (size_t i = 0; i < pixels; ++i) {
        std::copy(narrow.begin() + long(i * channels), narrow.begin() + long(i * channels + 3), out.Rgba.begin() + long(i * 4));
        out.Rgba[i * 4 + 3] = channels == 4 ? narrow[i * channels + 3] : 255;
    }
    return out;
}

// Reads a PNG through CPngRowStream, Reads[k] rows at the k-th read (the
// last size repeated), each read into a buffer of its own so that the
// stream cannot lean on rows it handed out before: the status and the rows.
inline CPngRowStream::TStatus StreamPng(const std::vector<uint8_t> &png, const std::vector<uint32_t> &reads,
                                        std::vector<uint8_t> &rgb, const std::atomic<bool> *cancel = nullptr,
                                        bool *threaded = nullptr)
{
    CPngRowStream stream;
    const CPngRowStream::TStatus opened = stream.Open(png.data(), png.size(), cancel);
    if (opened != CPngRowStream::rsOk)
        return opened;
    if (threaded)
        *threaded = stream.Threaded();
    const size_t rowBytes = size_t(stream.Width()) * stream.Format().BytesPerPixel();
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
// the tests decode are at most 1024 rows high).
inline const std::vector<std::vector<uint32_t>> StreamReads = {{1}, {3, 1, 7, 2}, {1024}};

// Decodes with CPngDecoder's whole-image path or row by row; the status,
// and the pixels when they decoded.
inline CPngDecoder::TStatus DecodePng(const std::vector<uint8_t> &png, bool whole, std::vector<uint8_t> &rgb,
                                      bool cancel = false)
{
    CPngDecoder decoder;
    decoder.WholeImageLimit = whole ? UINT64_MAX : 0;
    const CPngDecoder::TStatus opened = decoder.Open(png.data(), png.size());
    if (opened != CPngDecoder::psOk)
        return opened;
    TPixelImage image;
    EXPECT_TRUE(image.Allocate(decoder.Width(), decoder.Height(), decoder.Format()));
    const std::atomic<bool> cancelled{cancel};
    const CPngDecoder::TStatus status = decoder.Decode(image, &cancelled);
    if (status == CPngDecoder::psOk) {
        EXPECT_EQ(decoder.DecodedWhole(), whole);
        rgb.assign(image.Data(), image.Data() + image.Bytes());
    }
    return status;
}

// A 2048 x 1024 RGBA picture (RGB when asked) written by real encoders, so
// that the zlib stream's matches reach back across the stream's bands and
// the filters are the encoder's choice; enough image data for the stream's
// thread and a full ring of bands. Written once a process.
inline std::vector<uint8_t> LargePng(bool alpha)
{
    static const TTempFolder folder;
    static const std::string rgbaFile = [] {
        const int width = 2048, height = 1024;
        TTestImage image(width, height);
        uint32_t seed = 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                uint8_t *p = &image.Rgba[(size_t(y) * width + size_t(x)) * 4];
                p[0] = uint8_t(x / 3 + y / 5);
                p[1] = uint8_t((x % 64) * (y % 48));
                p[2] = uint8_t(x % 97 < 30 ? seed >> 24 : x ^ y);
                p[3] = uint8_t(x % 200 < 150 ? 255 : y);
            }
        const std::string file = folder / "large.png";
        EXPECT_TRUE(WritePng(file, image));
        return file;
    }();
    static const std::string rgbFile = [] {
        const std::string file = folder / "large-rgb.png";
        EXPECT_EQ(std::system(("convert " + rgbaFile + " -alpha off PNG24:" + file).c_str()), 0)
            << "imagemagick's convert";
        return file;
    }();
    return ReadFileBytes(alpha ? rgbaFile : rgbFile);
}
