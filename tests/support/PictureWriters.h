// Small pictures of the types read by libraries rather than by the toolkit, written byte by byte
// (TGA of every kind, Radiance .hdr) or by the OpenEXR library, with the pixels they hold.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The TGA kinds: colour-mapped, true-colour or grey (1, 2, 3; run-length
// encoded when Rle), at Bits a pixel, rows from the top when TopDown, with
// the version 2.0 footer when Footer.
struct TTgaLayout {
    int Type = 2;
    int Bits = 24;
    bool Rle = false;
    bool TopDown = false;
    bool Footer = false;
};

// A Width x Height TGA whose pixel (x, y) (y from the top) is Rgba(x, y),
// 0xRRGGBBAA, stored as the layout's kind takes it: 16 bits keep 5 bits of
// each colour and alpha's top bit, grey keeps red, colour-mapped pictures
// index a palette of the first 256 colours met (alpha kept when Bits of the
// palette entries is 32; Bits is the entry size for them).
inline std::vector<uint8_t> EncodeTga(int width, int height, const TTgaLayout &l,
                                      const std::function<uint32_t(int, int)> &rgba)
{
    std::vector<uint8_t> out(18, 0);
    std::vector<uint32_t> palette;
    const bool mapped = l.Type == 1;
    const auto put16 = [&](size_t at, int v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    auto pixelBytesOf = [&](uint32_t c) {
        const uint8_t r = uint8_t(c >> 24), g = uint8_t(c >> 16), b = uint8_t(c >> 8), a = uint8_t(c);
        std::vector<uint8_t> p;
        if (mapped) {
            auto at = std::find(palette.begin(), palette.end(), c);
            if (at == palette.end()) {
                palette.push_back(c);
                at = palette.end() - 1;
            }
            p.push_back(uint8_t(at - palette.begin()));
        } else if (l.Type == 3) {
            p.push_back(r);
        } else if (l.Bits == 16) {
            const int v = (a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
            p = {uint8_t(v), uint8_t(v >> 8)};
        } else {
            p = {b, g, r};
            if (l.Bits == 32)
                p.push_back(a);
        }
        return p;
    };
    // Pixels first (the palette fills as they are met), the header after.
    std::vector<std::vector<uint8_t>> rows;
    for (int row = 0; row < height; ++row) {
        const int y = l.TopDown ? row : height - 1 - row;
        std::vector<uint8_t> bytes;
        std::vector<std::vector<uint8_t>> pixels;
        for (int x = 0; x < width; ++x)
            pixels.push_back(pixelBytesOf(rgba(x, y)));
        if (!l.Rle) {
            for (const auto &p : pixels)
                bytes.insert(bytes.end(), p.begin(), p.end());
        } else {
            // Runs of two or more the same as run packets, the rest raw.
            for (size_t x = 0; x < pixels.size();) {
                size_t run = 1;
                while (x + run < pixels.size() && run < 128 && pixels[x + run] == pixels[x])
                    ++run;
                if (run >= 2) {
                    bytes.push_back(uint8_t(0x80 | (run - 1)));
                    bytes.insert(bytes.end(), pixels[x].begin(), pixels[x].end());
                    x += run;
                    continue;
                }
                size_t raw = 1;
                while (x + raw < pixels.size() && raw < 128 &&
                       !(x + raw + 1 < pixels.size() && pixels[x + raw] == pixels[x + raw + 1]))
                    ++raw;
                bytes.push_back(uint8_t(raw - 1));
                for (size_t k = 0; k < raw; ++k)
                    bytes.insert(bytes.end(), pixels[x + k].begin(), pixels[x + k].end());
                x += raw;
            }
        }
        rows.push_back(std::move(bytes));
    }
    out[1] = mapped ? 1 : 0;
    out[2] = uint8_t(l.Type + (l.Rle ? 8 : 0));
    if (mapped) {
        put16(5, int(palette.size()));
        out[7] = uint8_t(l.Bits);
    }
    put16(12, width);
    put16(14, height);
    out[16] = uint8_t(mapped ? 8 : l.Bits);
    const int alphaBits = l.Type == 3 ? 0 : l.Bits == 32 ? 8 : (l.Bits == 16 && !mapped) ? 1 : 0;
    out[17] = uint8_t(alphaBits | (l.TopDown ? 0x20 : 0));
    for (uint32_t c : palette) {
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 24));
        if (l.Bits == 32)
            out.push_back(uint8_t(c));
    }
    for (const auto &row : rows)
        out.insert(out.end(), row.begin(), row.end());
    if (l.Footer) {
        const char signature[] = "TRUEVISION-XFILE.";
        out.insert(out.end(), 8, 0);
        out.insert(out.end(), signature, signature + sizeof(signature));
    }
    return out;
}

// A flat (not run-length encoded) Radiance picture whose pixel (x, y) is
// the mantissas Rgb(x, y) (0xRRGGBB) times 2^(Exponent - 136), each exactly
// a half float for exponents near 128.
inline std::vector<uint8_t> EncodeHdr(int width, int height, int exponent, const std::function<uint32_t(int, int)> &rgb)
{
    const std::string header =
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, y);
            out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(exponent)});
        }
    return out;
}

// Writes an OpenEXR file of halves (RGB, or RGBA with alpha) through the
// library; false when it cannot. Pixels are packed rows of Channels halves.
bool WriteExr(const std::string &path, int width, int height, bool alpha, const std::vector<uint16_t> &halves);
