#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// PNG files written byte by byte, for tests that need files no encoder
// writes: headers that lie about the size, damaged chunks.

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
inline std::vector<uint8_t> PngClaimingSize(uint32_t width, uint32_t height, uint8_t colourType = 6)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(v >> shift));
    for (uint8_t b : {uint8_t(8), colourType, uint8_t(0), uint8_t(0), uint8_t(0)})
        header.push_back(b);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    AppendChunk(png, "IEND", {});
    return png;
}

// One bit of the compressed image data flipped at about Fraction of the way
// through it, under a chunk checksum made right again.
inline std::vector<uint8_t> WithDamagedStream(std::vector<uint8_t> png, double fraction)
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
