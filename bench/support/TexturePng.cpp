// Writes a grainy test texture PNG to a per-process temporary file, so parallel benchmark runs
// on one machine never share a file.
#include "TexturePng.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <spng.h>
#include <unistd.h>
#include <vector>

#include "platform/ImageFile.h"

// Computes synthetic pictures in memory and encodes them as PNG files under /tmp. Each writer
// starts its 32-bit generator from a fixed seed, so the same arguments give the same grain on
// every run. The first writer saves through SavePngRGBA, the others drive libspng themselves, and
// the photograph-like one sums layers of TValueNoise before handing its pixels to WriteSpngPng. An
// empty path is the only sign of failure.
std::string WriteTexturePng(int Size)
{
    const int size = Size;
    std::vector<unsigned char> rgba(size_t(size) * size_t(size) * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give a grain of 0 to 15, added alike to red, green and blue of the
            // pixel.
            const int grain = int(seed >> 28);
            unsigned char *p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            // The mask wraps instead of clamping: at size 4096 the last column gives 254, and with
            // grain 15 the sum 269 is stored as 13.
            p[0] = uint8_t((x * 255 / size + grain) & 0xFF);
            p[1] = uint8_t((y * 255 / size + grain) & 0xFF);
            p[2] = uint8_t(((x + y) * 127 / size + grain) & 0xFF);
            p[3] = 255;
        }
    const std::string path =
        "/tmp/tessellon-paste-bench-" + std::to_string(getpid()) + "-" + std::to_string(size) + ".png";
    if (!SavePngRGBA(path.c_str(), size, size, rgba.data()))
        return std::string();
    return path;
}

std::string WriteTexturePngKind(int Size, int Channels, int Bits)
{
    const size_t size = size_t(Size), samples = size * size * size_t(Channels);
    std::vector<uint8_t> pixels(samples * size_t(Bits / 8));
    uint32_t seed = 12345;
    for (size_t y = 0; y < size; ++y)
        for (size_t x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t grain = seed >> 28;
            // Samples are computed on a 16-bit scale whatever Bits is. Grain adds at most 960,
            // under four levels once cut to 8 bits, while alpha falls a whole 8-bit level per
            // step, from 255 to 240.
            const uint32_t values[4] = {uint32_t(x * 65535 / size) + grain * 64, uint32_t(y * 65535 / size) + grain * 64,
                                        uint32_t((x + y) * 32767 / size) + grain * 64, 65535 - grain * 256};
            for (int k = 0; k < Channels; ++k) {
                // Grain can lift a ramp past the top: at size 4096 the last column is 65519, and
                // adding 960 gives 66479, held at 65535.
                const uint32_t v = values[k] > 65535 ? 65535 : values[k];
                const size_t at = ((y * size + x) * size_t(Channels) + size_t(k)) * size_t(Bits / 8);
                if (Bits == 8) {
                    pixels[at] = uint8_t(v >> 8);
                } else { // PNG's order: most significant byte first
                    pixels[at] = uint8_t(v >> 8);
                    pixels[at + 1] = uint8_t(v);
                }
            }
        }
    // Channels and Bits are in the name, as in "-4096-4x16.png", so kinds of one size can exist
    // side by side.
    const std::string path = "/tmp/tessellon-paste-bench-" + std::to_string(getpid()) + "-" + std::to_string(Size) +
                             "-" + std::to_string(Channels) + "x" + std::to_string(Bits) + ".png";
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    spng_ihdr header{};
    header.width = uint32_t(Size);
    header.height = uint32_t(Size);
    header.bit_depth = uint8_t(Bits);
    header.color_type = Channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    // The chain stops at the first failure, and a null context skips every libspng call.
    const bool written = ctx && spng_set_png_file(ctx.get(), file) == 0 && spng_set_ihdr(ctx.get(), &header) == 0 &&
                         spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG,
                                           SPNG_ENCODE_FINALIZE) == 0;
    // The context holds the FILE pointer, so it is freed before the file is closed.
    ctx.reset();
    // fclose comes first in the test so that it runs even after a failed encode; its own failure
    // counts too, since buffered bytes may only reach the disk here.
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return std::string();
    }
    return path;
}

namespace {

// Writes 8-bit pixels of Channels samples with libspng, its filters chosen
// row by row; false on failure, with no file left.
bool WriteSpngPng(const std::string &path, int Size, int Channels, const std::vector<uint8_t> &pixels, int filters)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    spng_ihdr header{};
    header.width = uint32_t(Size);
    header.height = uint32_t(Size);
    header.bit_depth = 8;
    header.color_type = Channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    const bool written = ctx && spng_set_png_file(ctx.get(), file) == 0 && spng_set_ihdr(ctx.get(), &header) == 0 &&
                         spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, filters) == 0 &&
                         spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG,
                                           SPNG_ENCODE_FINALIZE) == 0;
    ctx.reset();
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// Value noise: a lattice of random values Cell pixels apart, smoothly
// interpolated.
struct TValueNoise {
    int Cell, Side;
    std::vector<float> Values;

    // Two extra points per side keep the right and lower neighbours inside the lattice: size 100
    // with cell 64 gives Side 3, and pixel 99 reads points 1 and 2.
    TValueNoise(int size, int cell, uint32_t seed) : Cell(cell), Side(size / cell + 2)
    {
        Values.resize(size_t(Side) * size_t(Side));
        for (float &v : Values) {
            seed = seed * 1664525u + 1013904223u;
            // 24 bits fit a float exactly, so values run from -0.5 to just under 0.5.
            v = float(seed >> 8) / float(1u << 24) - 0.5f;
        }
    }

    float At(int x, int y) const
    {
        const int cx = x / Cell, cy = y / Cell;
        float fx = float(x % Cell) / float(Cell), fy = float(y % Cell) / float(Cell);
        // Smoothstep flattens the slope at lattice points, which hides the cell edges: 0.25
        // becomes 0.15625, while 0.5 stays 0.5.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const float *row = &Values[size_t(cy) * size_t(Side) + size_t(cx)];
        const float top = row[0] + (row[1] - row[0]) * fx, bottom = row[Side] + (row[Side + 1] - row[Side]) * fx;
        return top + (bottom - top) * fy;
    }
};

} // namespace

std::string WritePhotoPng(int Size)
{
    const size_t size = size_t(Size);
    // At 4096 the cells are 512, 64 and 16 pixels. The floor of 2 keeps small pictures from a zero
    // cell, which At would divide by.
    const int big = std::max(Size / 8, 2), middle = std::max(Size / 64, 2), small = std::max(Size / 256, 2);
    const TValueNoise shapes[3][3] = {
        {{Size, big, 1}, {Size, middle, 2}, {Size, small, 3}},
        {{Size, big, 4}, {Size, middle, 5}, {Size, small, 6}},
        {{Size, big, 7}, {Size, middle, 8}, {Size, small, 9}},
    };
    std::vector<uint8_t> rgb(size * size * 3);
    uint32_t seed = 2024;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            uint8_t *p = &rgb[(size_t(y) * size + size_t(x)) * 3];
            // Light and shade shared by the channels, colour in each.
            const float light = 110.0f * shapes[0][0].At(x, y) + 50.0f * shapes[0][1].At(x, y);
            for (int c = 0; c < 3; ++c) {
                // Drawn per sample, not per pixel, so the grain differs between channels.
                seed = seed * 1664525u + 1013904223u;
                // Grain of a level, on one sample in sixteen.
                const uint32_t r = seed >> 27;
                // Of the 32 values of r, 30 adds a level and 31 takes one away, so the average
                // brightness stays put.
                const float grain = r < 30 ? 0.0f : r < 31 ? 1.0f : -1.0f;
                // Noise reaches half of each weight either way, so the sum stays within about 98
                // of 128, roughly 30 to 226, inside the clamp below.
                const float v = 128.0f + light + 28.0f * shapes[c][1].At(x, y) + 6.0f * shapes[c][2].At(x, y) +
                                grain;
                p[c] = uint8_t(std::clamp(v, 0.0f, 255.0f));
            }
        }
    const std::string path = "/tmp/tessellon-photo-bench-" + std::to_string(getpid()) + "-" + std::to_string(Size) + ".png";
    return WriteSpngPng(path, Size, 3, rgb, SPNG_FILTER_CHOICE_ALL) ? path : std::string();
}
