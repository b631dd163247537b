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
#include "texture/BitmapPixels.h"
#include "texture/PixelImage.h"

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

using TGenerateMipmap = void(GLAPIENTRY *)(GLenum target);

// The context's own mipmap builder, which works on the GPU (or on every core
// in a software driver), or null when the context has none: GL 3.0 and the
// framebuffer-object extensions bring it. Asked at each upload, so that a
// texture never uses an entry point of another context.
TGenerateMipmap GenerateMipmapOfContext()
{
    const auto *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    const char *name = nullptr;
    if (version && version[0] >= '3' && version[0] <= '9' && version[1] == '.')
        name = "glGenerateMipmap";
    else if (extensions && std::strstr(extensions, "GL_ARB_framebuffer_object"))
        name = "glGenerateMipmap";
    else if (extensions && std::strstr(extensions, "GL_EXT_framebuffer_object"))
        name = "glGenerateMipmapEXT";
    return name ? reinterpret_cast<TGenerateMipmap>(GetGLProcAddress(name)) : nullptr;
}

} // namespace

bool UseGenerateMipmap = true;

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
    const TGenerateMipmap generateMipmap = mipmaps && UseGenerateMipmap ? GenerateMipmapOfContext() : nullptr;
    if (generateMipmap) {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(width), GLsizei(height), 0, format,
                     GL_UNSIGNED_BYTE, pixels);
        generateMipmap(GL_TEXTURE_2D);
    } else if (mipmaps)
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

bool CTexture::UploadImage(const TPixelImage &image)
{
    return !image.Empty() && Upload(image.Width(), image.Height(), image.HasAlpha(), true, image.Data());
}

bool CTexture::UploadBitmap(const TBitmap *bitmap, int32_t key)
{
    if (!bitmap)
        return false;
    const int width = bitmap->Width(), height = bitmap->Height();
    if (width <= 0 || height <= 0 || !GLEntryPointsReady() || !FitsTexture(uint64_t(width), uint64_t(height)))
        return false;
    const bool keyed = key != NoKey;
    TPixelImage pixels;
    if (!pixels.Allocate(uint32_t(width), uint32_t(height), keyed) || !ReadBitmapPixels(*bitmap, key, pixels))
        return false;
    return Upload(uint32_t(width), uint32_t(height), keyed, true, pixels.Data());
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
