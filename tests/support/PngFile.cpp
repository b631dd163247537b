// The reference PNG decoding of the tests, straight through libspng.
#include "support/PngFile.h"

#include <spng.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

TTestImage ReadPngFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    size_t size = 0;
    // RGBA16 takes every kind at its full depth; without SPNG_DECODE_TRNS a
    // colour key leaves its pixels as they are.
    if (!ctx || bytes.empty() || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_get_ihdr(ctx.get(), &header) != 0 || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA16, &size) != 0)
        return TTestImage();
    std::vector<uint16_t> wide(size / 2);
    if (spng_decode_image(ctx.get(), wide.data(), size, SPNG_FMT_RGBA16, 0) != 0)
        return TTestImage();
    TTestImage image(int(header.width), int(header.height));
    const auto to8 = [](uint16_t x) { return uint32_t(x + 128) / 257; };
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const uint16_t *p = wide.data() + (size_t(y) * image.Width + x) * 4;
            image.SetRgb(x, y, (to8(p[0]) << 16) | (to8(p[1]) << 8) | to8(p[2]));
        }
    return image;
}

TTestImage ReadPngFileWithAlpha(const std::string &path, bool *hasAlpha, bool *bits16)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    size_t size = 0;
    if (!ctx || bytes.empty() || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_get_ihdr(ctx.get(), &header) != 0 || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA16, &size) != 0)
        return TTestImage();
    spng_trns trns{};
    const bool keyed = spng_get_trns(ctx.get(), &trns) == 0;
    std::vector<uint16_t> wide(size / 2);
    if (spng_decode_image(ctx.get(), wide.data(), size, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS) != 0)
        return TTestImage();
    if (hasAlpha)
        *hasAlpha = keyed || header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                    header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (bits16)
        *bits16 = header.bit_depth == 16;
    TTestImage image(int(header.width), int(header.height));
    for (size_t i = 0; i < image.Rgba.size(); ++i)
        image.Rgba[i] = uint8_t(uint32_t(wide[i] + 128) / 257);
    return image;
}
