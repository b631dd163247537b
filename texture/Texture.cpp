#include "texture/Texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "gl/EntryPoints.h"
#include "platform/Bitmap.h"
#include "platform/ImageList.h"
#include "platform/PageMemory.h"

static_assert(std::is_same_v<uint32_t, GLuint>, "texture names are GLuint");

namespace {

constexpr int ThumbnailSize = 64;
constexpr int32_t NoKey = -1;
constexpr int32_t Magenta = 0x00FF00FF;

// Whether the current context can hold a texture of this size. Without a
// current context the limit reads as 0 and nothing fits.
bool FitsTexture(uint64_t width, uint64_t height)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    return width > 0 && height > 0 && limit > 0 && width <= uint64_t(limit) && height <= uint64_t(limit);
}

// A 64 by 64 picture of the image by nearest-pixel sampling; alpha ignored.
TBitmap *MakeThumbnail(uint32_t width, uint32_t height, bool hasAlpha, const uint8_t *pixels)
{
    auto *thumbnail = new TBitmap;
    thumbnail->SetWidth(ThumbnailSize);
    thumbnail->SetHeight(ThumbnailSize);
    const uint64_t bpp = hasAlpha ? 4 : 3;
    for (int y = 0; y < ThumbnailSize; ++y) {
        const uint64_t sy = uint64_t(y) * height / ThumbnailSize;
        for (int x = 0; x < ThumbnailSize; ++x) {
            const uint64_t sx = uint64_t(x) * width / ThumbnailSize;
            const uint8_t *p = pixels + (sy * width + sx) * bpp;
            thumbnail->Canvas->Pixels[x][y] = RGB(p[0], p[1], p[2]);
        }
    }
    return thumbnail;
}

struct TLargeBufferFree {
    void operator()(uint8_t *buffer) const { FreeLargeBuffer(buffer); }
};

// Bytes of bitmap rows read at a time by UploadBitmap.
constexpr uint64_t BandBytes = 256 * 1024;

// Blue, green, red, unused (4 bytes a pixel) to red, green, blue.
uint8_t *ConvertOpaque(const uint8_t *in, uint64_t count, uint8_t *out)
{
    uint64_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Whole words: the fourth byte of each store is overwritten by the
        // next pixel, so the last pixel is left to the byte loop.
        for (; i + 1 < count; ++i, in += 4, out += 3) {
            uint32_t v;
            std::memcpy(&v, in, 4);
            v = __builtin_bswap32(v) >> 8; // red, green, blue, 0 in memory order
            std::memcpy(out, &v, 4);
        }
    }
    for (; i < count; ++i, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
    return out;
}

// Blue, green, red, unused to red, green, blue, alpha: the key colour becomes
// (64, 100, 128, 0), every other pixel gets alpha 255. A key with bits 24-31
// set is never equal to a 24-bit colour.
uint8_t *ConvertKeyed(const uint8_t *in, uint64_t count, uint32_t key, uint8_t *out)
{
    for (uint64_t i = 0; i < count; ++i, in += 4, out += 4) {
        const uint32_t colour = uint32_t(in[2]) | (uint32_t(in[1]) << 8) | (uint32_t(in[0]) << 16);
        if constexpr (std::endian::native == std::endian::little) {
            const uint32_t rgba = colour == key ? 0x00806440u : (colour | 0xFF000000u);
            std::memcpy(out, &rgba, 4);
        } else if (colour == key) {
            out[0] = 64;
            out[1] = 100;
            out[2] = 128;
            out[3] = 0;
        } else {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    return out;
}

} // namespace

CTexture::CTexture() = default;

CTexture::CTexture(const TString<char> &name) : Name(name) {}

void CTexture::UploadPixels(uint32_t width, uint32_t height, bool hasAlpha, bool mipmaps, const uint8_t *pixels)
{
    Upload(width, height, hasAlpha, mipmaps, pixels);
}

bool CTexture::Upload(uint32_t width, uint32_t height, bool hasAlpha, bool mipmaps, const uint8_t *pixels)
{
    if (!pixels || !GLEntryPointsReady() || !FitsTexture(width, height))
        return false;
    if (Id == 0) {
        pglGenTextures(1, &Id);
        if (Id == 0)
            return false;
    }
    pglBindTexture(GL_TEXTURE_2D, Id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);

    // Rows are packed without padding; an RGB row of 1 or 2 pixels is not a
    // multiple of GL's default 4-byte unpack alignment.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = hasAlpha ? GL_RGBA : GL_RGB;
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(format), GLint(width), GLint(height), format, GL_UNSIGNED_BYTE,
                          pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(width), GLsizei(height), 0, format,
                     GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);

    Width = width;
    Height = height;
    HasAlpha = hasAlpha;
    ++Revision;
    delete Thumbnail;
    Thumbnail = nullptr;
    Thumbnail = MakeThumbnail(width, height, hasAlpha, pixels);
    return true;
}

bool CTexture::UploadBitmap(const TBitmap *bitmap, int32_t key)
{
    if (!bitmap)
        return false;
    const int width = bitmap->Width(), height = bitmap->Height();
    if (width <= 0 || height <= 0 || !GLEntryPointsReady() || !FitsTexture(uint64_t(width), uint64_t(height)))
        return false;
    const bool keyed = key != NoKey;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    const uint64_t bpp = keyed ? 4 : 3;
    if (count > SIZE_MAX / 4)
        return false;

    // The bitmap is read a band of rows at a time into a buffer that stays
    // in cache, and each band is converted straight into the pixel array.
    const uint64_t rowBytes = uint64_t(width) * 4;
    const int bandRows = int(std::clamp<uint64_t>(BandBytes / rowBytes, 1, uint64_t(height)));
    const uint64_t bandBytes = rowBytes * uint64_t(bandRows);
    std::unique_ptr<uint8_t[]> band(new (std::nothrow) uint8_t[size_t(bandBytes)]);
    if (!band || !bitmap->ReadBGRX32(0, bandRows, band.get(), bandBytes))
        return false;
    const std::unique_ptr<uint8_t, TLargeBufferFree> pixels(
        static_cast<uint8_t *>(AllocateLargeBuffer(size_t(count * bpp))));
    if (!pixels)
        return false;

    uint8_t *out = pixels.get();
    for (int row = 0; row < height; row += bandRows) {
        const int rows = std::min(bandRows, height - row);
        if (row > 0 && !bitmap->ReadBGRX32(row, rows, band.get(), bandBytes))
            return false;
        const uint64_t n = uint64_t(rows) * uint64_t(width);
        out = keyed ? ConvertKeyed(band.get(), n, uint32_t(key), out) : ConvertOpaque(band.get(), n, out);
    }
    return Upload(uint32_t(width), uint32_t(height), keyed, true, pixels.get());
}

bool CTexture::UploadImageListItem(const TImageList *imageList, int32_t index)
{
    if (!imageList)
        return false;
    TBitmap bitmap;
    imageList->GetBitmap(index, &bitmap);
    return UploadBitmap(&bitmap, Magenta);
}

void CTexture::Release()
{
    if (Id != 0 && GLEntryPointsReady())
        pglDeleteTextures(1, &Id);
    Id = 0;
    delete Thumbnail;
    Thumbnail = nullptr;
    Height = 0;
    Width = 0;
    HasAlpha = false;
    ++Revision;
}
