// The reference PNG decoding of the tests, straight through libspng.
#include "support/PngFile.h"

#include <spng.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// A file decoded by libspng to 16-bit RGBA, every kind at its full depth;
// empty when libspng refuses it. Flags as spng_decode_image takes them.
struct TWideDecode {
    spng_ihdr Header{};
    // Set when the file has a tRNS chunk, whatever its colour type.
    bool Keyed = false;
    std::vector<uint16_t> Rgba;
};

// Reads the whole file into memory, which must outlive the context because libspng decodes from
// that buffer. A failure at any step gives a default result, so an empty Rgba is the callers' sign
// of failure.
TWideDecode DecodeWide(const std::string &path, int flags)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> ctx(spng_ctx_new(0), spng_ctx_free);
    TWideDecode decoded;
    size_t size = 0;
    if (!ctx || bytes.empty() || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_get_ihdr(ctx.get(), &decoded.Header) != 0 ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA16, &size) != 0)
        return TWideDecode();
    spng_trns trns{};
    // A nonzero result here is no failure of the decode: a file without the chunk gives one too.
    decoded.Keyed = spng_get_trns(ctx.get(), &trns) == 0;
    // size is in bytes, two for each 16-bit sample.
    decoded.Rgba.resize(size / 2);
    if (spng_decode_image(ctx.get(), decoded.Rgba.data(), size, SPNG_FMT_RGBA16, flags) != 0)
        return TWideDecode();
    return decoded;
}

// Adding half of 257 first rounds to the nearest: 128 gives 256 / 257 = 0, 129 gives 1, and 65535
// gives 255. The sum is made in int, so it cannot wrap at 16 bits.
uint8_t To8(uint16_t x) { return uint8_t(uint32_t(x + 128) / 257); }

} // namespace

TTestImage ReadPngFile(const std::string &path)
{
    // Without SPNG_DECODE_TRNS a colour key leaves its pixels as they are.
    const TWideDecode decoded = DecodeWide(path, 0);
    if (decoded.Rgba.empty())
        return TTestImage();
    TTestImage image(int(decoded.Header.width), int(decoded.Header.height));
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            // Four samples a pixel; the alpha in p[3] is passed over.
            const uint16_t *p = decoded.Rgba.data() + (size_t(y) * image.Width + x) * 4;
            image.SetRgb(x, y, (uint32_t(To8(p[0])) << 16) | (uint32_t(To8(p[1])) << 8) | To8(p[2]));
        }
    return image;
}

TTestImage ReadPngFileWithAlpha(const std::string &path, bool *hasAlpha, bool *bits16)
{
    const TWideDecode decoded = DecodeWide(path, SPNG_DECODE_TRNS);
    // On this path hasAlpha and bits16 keep whatever the caller had in them.
    if (decoded.Rgba.empty())
        return TTestImage();
    const spng_ihdr &header = decoded.Header;
    // The colour type alone would miss palette, grey and RGB files whose transparency comes from
    // tRNS.
    if (hasAlpha)
        *hasAlpha = decoded.Keyed || header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                    header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // Taken from the header, since the decoded samples are 16 bits wide for every file.
    if (bits16)
        *bits16 = header.bit_depth == 16;
    TTestImage image(int(header.width), int(header.height));
    for (size_t i = 0; i < image.Rgba.size(); ++i)
        image.Rgba[i] = To8(decoded.Rgba[i]);
    return image;
}
