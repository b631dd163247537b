// Reads a PNG's alpha with libspng, a row at a time, stopping at the first pixel that is not
// fully opaque.
#include "app/cli/AlphaProbe.h"

#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct TSpngFree {
    void operator()(spng_ctx *ctx) const { spng_ctx_free(ctx); }
};

struct TFileClose {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

bool AllOpaque(const uint8_t *rgba, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
        if (rgba[i * 4 + 3] != 255)
            return false;
    return true;
}

} // namespace

TAlphaUse ProbeAlpha(const std::string &Path)
{
    std::unique_ptr<std::FILE, TFileClose> file(std::fopen(Path.c_str(), "rb"));
    if (!file)
        return TAlphaUse::Unknown;
    std::unique_ptr<spng_ctx, TSpngFree> ctx(spng_ctx_new(0));
    if (!ctx || spng_set_png_file(ctx.get(), file.get()) != 0)
        return TAlphaUse::Unknown;
    // The picture passed the size rules already (16384 on a side at most);
    // these keep a file changed since from asking for more.
    spng_set_image_limits(ctx.get(), 1u << 14, 1u << 14);
    spng_set_chunk_limits(ctx.get(), size_t(64) << 20, size_t(64) << 20);
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0)
        return TAlphaUse::Unknown;
    spng_trns trns{};
    const bool key = spng_get_trns(ctx.get(), &trns) == 0;
    if (ihdr.color_type != SPNG_COLOR_TYPE_GRAYSCALE_ALPHA && ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA &&
        !key)
        return TAlphaUse::None;
    const size_t width = ihdr.width, height = ihdr.height;
    const int flags = SPNG_DECODE_TRNS;
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        // Interlaced rows come in passes; whole is simpler and as rare.
        size_t bytes = 0;
        if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes) != 0)
            return TAlphaUse::Unknown;
        std::vector<uint8_t> image(bytes);
        if (spng_decode_image(ctx.get(), image.data(), bytes, SPNG_FMT_RGBA8, flags) != 0)
            return TAlphaUse::Unknown;
        return AllOpaque(image.data(), width * height) ? TAlphaUse::Opaque : TAlphaUse::Used;
    }
    if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, flags | SPNG_DECODE_PROGRESSIVE) != 0)
        return TAlphaUse::Unknown;
    std::vector<uint8_t> row(width * 4);
    for (size_t y = 0; y < height; ++y) {
        const int status = spng_decode_row(ctx.get(), row.data(), row.size());
        if (status != 0 && !(status == SPNG_EOI && y + 1 == height))
            return TAlphaUse::Unknown;
        if (!AllOpaque(row.data(), width))
            return TAlphaUse::Used;
    }
    return TAlphaUse::Opaque;
}
