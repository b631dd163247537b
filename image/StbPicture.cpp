// stb_image compiled for TGA and Radiance .hdr alone: the header read first for the size, then the
// pixels copied into the caller's image at their own channels (8-bit or half float).
#include "image/StbPicture.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/PixelFormat.h"

// stb_image's own code is not held to this tree's warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

bool IsHdr(const uint8_t *data, size_t size)
{
    const auto startsWith = [&](const char *magic) {
        const size_t n = std::strlen(magic);
        return size >= n && std::memcmp(data, magic, n) == 0;
    };
    return startsWith("#?RADIANCE\n") || startsWith("#?RGBE\n");
}

struct TFreeStb {
    void operator()(void *p) const { stbi_image_free(p); }
};

// The bytes as stb_image's reader callbacks. stb_image reads zeros past the
// end of its input without a word; every read it asks for past the end is
// noted here, so that a picture cut short is refused, never shown with a
// black tail.
struct TReader {
    const uint8_t *Data;
    size_t Size;
    size_t Position = 0;
    bool Overrun = false;

    static int Read(void *user, char *out, int size)
    {
        auto &r = *static_cast<TReader *>(user);
        const size_t n = std::min(size_t(size > 0 ? size : 0), r.Size - r.Position);
        if (n == 0 && size > 0)
            r.Overrun = true;
        std::memcpy(out, r.Data + r.Position, n);
        r.Position += n;
        return int(n);
    }
    static void Skip(void *user, int n)
    {
        auto &r = *static_cast<TReader *>(user);
        if (n < 0) {
            r.Position -= std::min(r.Position, size_t(-int64_t(n)));
            return;
        }
        if (size_t(n) > r.Size - r.Position)
            r.Overrun = true;
        r.Position += std::min(size_t(n), r.Size - r.Position);
    }
    static int Eof(void *user)
    {
        auto &r = *static_cast<TReader *>(user);
        return r.Position >= r.Size;
    }
};

constexpr stbi_io_callbacks Callbacks = {TReader::Read, TReader::Skip, TReader::Eof};

} // namespace

CPictureDecoder::TStatus CStbPicture::Open(const uint8_t *Data, size_t Size, const std::string &Type)
{
    FWidth = FHeight = 0;
    FData = Data;
    FSize = Size;
    FHdr = Data && IsHdr(Data, Size);
    if (!FHdr && Type != "tga")
        return dsNotMine;
    if (!Data || Size > size_t(INT_MAX))
        return dsInvalid;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(Data, int(Size), &width, &height, &channels) || width <= 0 || height <= 0)
        return dsInvalid;
    FWidth = uint32_t(width);
    FHeight = uint32_t(height);
    FFormat.HasAlpha = channels == 2 || channels == 4;
    FFormat.Sample = FHdr ? stHalf : stUnorm8;
    return dsOk;
}

CPictureDecoder::TStatus CStbPicture::Decode(TPixelImage &Image)
{
    if (FWidth == 0 || Image.Empty() || Image.Format() != FFormat || Image.Width() != FWidth ||
        Image.Height() != FHeight)
        return dsInvalid;
    const int wanted = int(FFormat.Channels());
    int width = 0, height = 0, channels = 0;
    const size_t samples = size_t(FWidth) * FHeight * size_t(wanted);
    TReader reader{FData, FSize};
    if (FHdr) {
        std::unique_ptr<float, TFreeStb> pixels(
            stbi_loadf_from_callbacks(&Callbacks, &reader, &width, &height, &channels, wanted));
        if (!pixels || reader.Overrun || uint32_t(width) != FWidth || uint32_t(height) != FHeight)
            return dsInvalid;
        uint8_t *out = Image.Data();
        for (size_t i = 0; i < samples; ++i) {
            const uint16_t half = FloatToHalf(pixels.get()[i]);
            std::memcpy(out + 2 * i, &half, 2);
        }
        return dsOk;
    }
    std::unique_ptr<stbi_uc, TFreeStb> pixels(
        stbi_load_from_callbacks(&Callbacks, &reader, &width, &height, &channels, wanted));
    if (!pixels || reader.Overrun || uint32_t(width) != FWidth || uint32_t(height) != FHeight)
        return dsInvalid;
    std::memcpy(Image.Data(), pixels.get(), samples);
    return dsOk;
}
