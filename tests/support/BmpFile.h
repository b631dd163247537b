// Writes Windows bitmap files of every common depth, header and compression byte by byte, so tests
// and fuzz seeds need no image files from elsewhere.
#pragma once

// Writes Windows bitmap files of the common kinds, byte by byte, so tests and
// fuzz seeds need no image files from elsewhere.

#include <cstdint>
#include <string>
#include <vector>

// Colours here are 0xRRGGBB.
struct TBmpLayout {
    enum THeader { Core = 12, Info = 40, V4 = 108, V5 = 124 };
    enum TCompression { Plain = 0, RunLength = 1, BitFields = 3 };

    TBmpLayout() = default;
    // The file's shape; the caller fills in Palette and Pixels.
    TBmpLayout(int bits, int width, int height, THeader header = Info, TCompression compression = Plain,
               bool topDown = false)
        : Width(width), Height(height), Bits(bits), Header(header), Compression(compression), TopDown(topDown)
    {
    }

    int Width = 0;
    int Height = 0;
    int Bits = 24;               // 1, 4, 8, 16, 24 or 32
    THeader Header = Info;
    TCompression Compression = Plain; // RunLength: RLE8 for 8 bits, RLE4 for 4
    bool TopDown = false;        // rows stored top row first (negative height)
    std::vector<uint32_t> Palette; // for 1, 4 and 8 bits
    // Width x Height values, top row first: palette indices up to 8 bits,
    // 0xAARRGGBB colours above (alpha is written only with bit fields).
    std::vector<uint32_t> Pixels;
};

namespace BmpFile {

inline void Put16(std::string &s, std::size_t at, uint32_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}

inline void Put32(std::string &s, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

inline void Append32(std::string &s, uint32_t v)
{
    const std::size_t at = s.size();
    s.resize(at + 4);
    Put32(s, at, v);
}

// One stored row: packed, padded to 4 bytes.
inline std::string PlainRow(const TBmpLayout &layout, int y)
{
    const std::size_t rowBytes = (std::size_t(layout.Width) * std::size_t(layout.Bits) + 31) / 32 * 4;
    std::string row(rowBytes, '\0');
    const uint32_t *in = layout.Pixels.data() + std::size_t(y) * std::size_t(layout.Width);
    for (int x = 0; x < layout.Width; ++x) {
        const uint32_t v = in[x];
        const uint8_t r = uint8_t(v >> 16), g = uint8_t(v >> 8), b = uint8_t(v);
        switch (layout.Bits) {
        case 1: row[std::size_t(x / 8)] = char(row[std::size_t(x / 8)] | ((v & 1) << (7 - x % 8))); break;
        case 4: row[std::size_t(x / 2)] = char(row[std::size_t(x / 2)] | ((v & 15) << (x % 2 ? 0 : 4))); break;
        case 8: row[std::size_t(x)] = char(v); break;
        case 16: Put16(row, std::size_t(x) * 2, (uint32_t(r >> 3) << 10) | (uint32_t(g >> 3) << 5) | (b >> 3)); break;
        case 24:
            row[std::size_t(x) * 3] = char(b);
            row[std::size_t(x) * 3 + 1] = char(g);
            row[std::size_t(x) * 3 + 2] = char(r);
            break;
        default: Put32(row, std::size_t(x) * 4, v); break;
        }
    }
    return row;
}

// Runs of equal indices as encoded runs, every row closed by an end of line.
// In 8-bit data, three or more indices in a row that each differ from the
// one before go out in absolute mode, so both modes occur.
inline std::string RunLengthRow(const TBmpLayout &layout, int y)
{
    std::string out;
    const uint32_t *in = layout.Pixels.data() + std::size_t(y) * std::size_t(layout.Width);
    int x = 0;
    while (x < layout.Width) {
        int run = 1;
        while (x + run < layout.Width && run < 255 && in[x + run] == in[x])
            ++run;
        if (layout.Bits == 8 && run == 1) {
            int single = 1;
            while (x + single < layout.Width && single < 255 && in[x + single] != in[x + single - 1])
                ++single;
            if (single >= 3) {
                out += char(0);
                out += char(single);
                for (int i = 0; i < single; ++i)
                    out += char(in[x + i]);
                if (single % 2)
                    out += char(0);
                x += single;
                continue;
            }
        }
        out += char(run);
        out += layout.Bits == 8 ? char(in[x]) : char(((in[x] & 15) << 4) | (in[x] & 15));
        x += run;
    }
    out += char(0);
    out += char(0);
    return out;
}

} // namespace BmpFile

// The bytes of a bitmap file made to `layout`.
inline std::string EncodeBmp(const TBmpLayout &layout)
{
    using namespace BmpFile;
    const bool fields = layout.Compression == TBmpLayout::BitFields;
    const bool core = layout.Header == TBmpLayout::Core;
    std::string info(std::size_t(layout.Header), '\0');
    Put32(info, 0, uint32_t(layout.Header));
    if (core) {
        Put16(info, 4, uint32_t(layout.Width));
        Put16(info, 6, uint32_t(layout.Height));
        Put16(info, 8, 1);
        Put16(info, 10, uint32_t(layout.Bits));
    } else {
        Put32(info, 4, uint32_t(layout.Width));
        Put32(info, 8, uint32_t(layout.TopDown ? -layout.Height : layout.Height));
        Put16(info, 12, 1);
        Put16(info, 14, uint32_t(layout.Bits));
        uint32_t compression = layout.Compression;
        if (layout.Compression == TBmpLayout::RunLength && layout.Bits == 4)
            compression = 2;
        Put32(info, 16, compression);
        Put32(info, 32, layout.Bits <= 8 ? uint32_t(layout.Palette.size()) : 0);
        if (layout.Header >= TBmpLayout::V4) {
            Put32(info, 40, fields ? 0x00FF0000u : 0);
            Put32(info, 44, fields ? 0x0000FF00u : 0);
            Put32(info, 48, fields ? 0x000000FFu : 0);
            Put32(info, 52, fields ? 0xFF000000u : 0);
            Put32(info, 56, 0x73524742u); // 'sRGB'
        }
    }
    if (fields && !core && layout.Header < TBmpLayout::V4) {
        Append32(info, 0x00FF0000u);
        Append32(info, 0x0000FF00u);
        Append32(info, 0x000000FFu);
    }
    for (uint32_t colour : layout.Palette) {
        const std::size_t at = info.size();
        info.resize(at + (core ? 3 : 4));
        info[at] = char(colour & 0xFF);
        info[at + 1] = char((colour >> 8) & 0xFF);
        info[at + 2] = char((colour >> 16) & 0xFF);
    }

    std::string data;
    for (int i = 0; i < layout.Height; ++i) {
        const int y = layout.TopDown ? i : layout.Height - 1 - i;
        data += layout.Compression == TBmpLayout::RunLength ? RunLengthRow(layout, y) : PlainRow(layout, y);
    }
    if (layout.Compression == TBmpLayout::RunLength) {
        data += char(0);
        data += char(1);
    }
    if (!core)
        Put32(info, 20, uint32_t(data.size()));

    std::string file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, uint32_t(14 + info.size() + data.size()));
    Put32(file, 10, uint32_t(14 + info.size()));
    return file + info + data;
}

// A 24-bit bottom-up bitmap of the given top-row-first 0xRRGGBB pixels.
inline std::string EncodeBmp24(int width, int height, const std::vector<uint32_t> &pixels)
{
    TBmpLayout layout;
    layout.Width = width;
    layout.Height = height;
    layout.Bits = 24;
    layout.Pixels = pixels;
    return EncodeBmp(layout);
}
