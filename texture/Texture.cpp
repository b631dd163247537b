#include "texture/Texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "gl/EntryPoints.h"
#include "platform/Bitmap.h"
#include "platform/ImageList.h"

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
    const uint64_t count = uint64_t(width) * uint64_t(height);
    const uint64_t bufferBytes = count * 4;
    if (bufferBytes > SIZE_MAX)
        return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(bufferBytes)]);
    if (!buffer || !bitmap->ReadBGRX32(buffer.get(), bufferBytes))
        return false;

    const bool keyed = key != NoKey;
    const uint64_t bpp = keyed ? 4 : 3;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(count * bpp)]);
    if (!pixels)
        return false;
    const uint8_t *in = buffer.get();
    uint8_t *out = pixels.get();
    if (!keyed) {
        for (uint64_t i = 0; i < count; ++i, in += 4, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    } else {
        // A key with bits 24-31 set is never equal to a 24-bit colour.
        const uint32_t match = uint32_t(key);
        for (uint64_t i = 0; i < count; ++i, in += 4, out += 4) {
            const uint32_t colour = uint32_t(in[2]) | (uint32_t(in[1]) << 8) | (uint32_t(in[0]) << 16);
            if (colour == match) {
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
}
