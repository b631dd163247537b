// PNG files written byte by byte, for tests that need files no encoder
// writes: headers that lie about the size, chosen filters and chunk splits,
// damaged chunks and streams.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

inline uint32_t Crc32(const uint8_t *data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends a chunk: length, type, data and the CRC of type and data.
inline void AppendChunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &data)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(uint8_t(data.size() >> shift));
    std::vector<uint8_t> chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uint32_t crc = Crc32(chunk.data(), chunk.size());
    png.insert(png.end(), chunk.begin(), chunk.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(uint8_t(crc >> shift));
}

// A small PNG whose header claims the size while its pixel data is a few
// bytes: a decoder that trusted the header would try to allocate width x
// height pixels. ColourType: 2 RGB, 6 RGBA (8 bits, no interlace).
inline std::vector<uint8_t> PngClaimingSize(uint32_t width, uint32_t height, uint8_t colourType = 6,
                                            uint8_t bitDepth = 8)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(v >> shift));
    for (uint8_t b : {bitDepth, colourType, uint8_t(0), uint8_t(0), uint8_t(0)})
        header.push_back(b);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    AppendChunk(png, "IEND", {});
    return png;
}

// The shape of a PNG written by EncodePng: row y is filtered with filter
// (y + FirstFilter) % 5; the zlib stream is made of stored blocks, split
// into IDAT chunks of at most ChunkBytes.
struct TPngLayout {
    uint32_t Width, Height;
    bool Alpha;
    int FirstFilter;
    size_t ChunkBytes;
};

// Pixels (RGB, or RGBA with Alpha) as a PNG of the layout; with
// BadLastFilter the last row names filter 5, which does not exist; with
// BadChecksum the zlib stream's checksum is wrong. A tEXt chunk comes
// between the header and the image data.
inline std::vector<uint8_t> EncodePng(const std::vector<uint8_t> &pixels, const TPngLayout &l,
                                      bool badLastFilter = false, bool badChecksum = false)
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

// The PNG with its header's height set to Height, the header's checksum
// made right again.
inline std::vector<uint8_t> PngWithHeight(std::vector<uint8_t> png, uint32_t height)
{
    for (int i = 0; i < 4; ++i)
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    const uint32_t crc = Crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// The PNG with one bit of its compressed image data flipped at about
// Fraction of the way through it, under a chunk checksum made right again.
inline std::vector<uint8_t> PngWithDamagedStream(std::vector<uint8_t> png, double fraction)
{
    std::vector<std::pair<size_t, size_t>> idat; // the chunks' starts and lengths
    size_t total = 0;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(png.begin() + long(at + 4), png.begin() + long(at + 8), "IDAT")) {
            idat.emplace_back(at, length);
            total += length;
        }
        at += 12 + length;
    }
    size_t target = size_t(double(total) * fraction);
    for (const auto &[at, length] : idat) {
        if (target >= length) {
            target -= length;
            continue;
        }
        png[at + 8 + target] ^= 0x10;
        const uint32_t crc = Crc32(png.data() + at + 4, length + 4);
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + i] = uint8_t(crc >> (24 - 8 * i));
        break;
    }
    return png;
}
