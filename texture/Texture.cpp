// CTexture's uploads: size checked against GL's limit, packed rows, mipmaps built by the context, by
// the processor under software rendering or by GLU, and the thumbnail rebuilt with each upload.
#include "texture/Texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "gl/EntryPoints.h"
#include "toolkit/Bitmap.h"
#include "toolkit/ImageList.h"
#include "texture/BitmapPixels.h"
#include "texture/GLFormat.h"
#include "image/LinearLight.h"
#include "image/MipmapBands.h"
#include "image/Mipmaps.h"
#include "image/PixelImage.h"
#include "texture/Thumbnail.h"

static_assert(std::is_same_v<uint32_t, GLuint>, "texture names are GLuint");

namespace {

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

// Whether the context draws in software: there the context's own mipmap
// builder runs the whole rasterizer for every level, several times slower
// than halving the image on the processor's cores.
bool SoftwareRenderer()
{
    const auto *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                        std::strstr(renderer, "Software Rasterizer") || std::strstr(renderer, "SWR"));
}

// Level 0 and every smaller level down to 1 x 1, each halved from the one
// above on the processor, in the way GLU does it (so the chain is GLU's),
// without GLU's copies of each level. False when the memory for the levels
// cannot be had; nothing is uploaded then.
bool UploadHalvedChain(TPixelFormat pixelFormat, bool srgb, uint32_t width, uint32_t height, const uint8_t *pixels,
                       TPixelImage *release)
{
    const size_t bpp = pixelFormat.BytesPerPixel();
    const TGLFormat gl = GLFormatOf(pixelFormat, srgb);
    const uint64_t firstBytes = uint64_t(std::max(1u, width / 2)) * std::max(1u, height / 2) * bpp;
    const uint64_t secondBytes = uint64_t(std::max(1u, width / 4)) * std::max(1u, height / 4) * bpp;
    std::unique_ptr<uint8_t[]> first(new (std::nothrow) uint8_t[size_t(firstBytes)]);
    std::unique_ptr<uint8_t[]> second(new (std::nothrow) uint8_t[size_t(secondBytes)]);
    if (!first || !second)
        return false;
    glTexImage2D(GL_TEXTURE_2D, 0, gl.Internal, GLsizei(width), GLsizei(height), 0, gl.Format, gl.Type, pixels);
    const uint8_t *above = pixels;
    uint8_t *buffers[2] = {first.get(), second.get()};
    for (int level = 1; width > 1 || height > 1; ++level) {
        uint8_t *below = buffers[(level - 1) % 2];
        if (srgb)
            HalveImageLinearLight(above, width, height, pixelFormat, below);
        else
            HalveImage(above, width, height, pixelFormat, below);
        // GL holds level 0 and level 1 is made: the caller's image is no
        // longer needed, and a large one goes before GL copies the rest.
        if (level == 1 && release)
            release->Clear();
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        glTexImage2D(GL_TEXTURE_2D, level, gl.Internal, GLsizei(width), GLsizei(height), 0, gl.Format, gl.Type,
                     below);
        above = below;
    }
    return true;
}

// One counter for every texture: a texture's pixels keep their revision
// when they move to another CTexture, so two textures never share one.
uint64_t NextRevision()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

} // namespace

TMipmapBuilder MipmapBuilder = mbFastest;

CTexture::CTexture() = default;

CTexture::CTexture(const TString<char> &name) : Name(name) {}

void CTexture::UploadPixels(uint32_t width, uint32_t height, bool hasAlpha, bool mipmaps, const uint8_t *pixels)
{
    Upload(width, height, hasAlpha ? Rgba8 : Rgb8, mipmaps, pixels);
}

bool CTexture::Upload(uint32_t width, uint32_t height, TPixelFormat pixelFormat, bool mipmaps, const uint8_t *pixels,
                      TPixelImage *release)
{
    if (!pixels || !GLEntryPointsReady() || !FitsTexture(width, height))
        return false;
    // Made first: the pixels may be gone once GL has them.
    TBitmap *thumbnail = MakeThumbnail(width, height, pixelFormat, pixels);
    const TCutoutLevels cutout =
        mipmaps ? CountCutoutLevels(width, height, pixelFormat, pixels) : TCutoutLevels();
    const bool had = Id != 0;
    if (Id == 0) {
        pglGenTextures(1, &Id);
        if (Id == 0) {
            delete thumbnail;
            return false;
        }
    }
    pglBindTexture(GL_TEXTURE_2D, Id);
    // A texture made with immutable storage (the band builder's) cannot be
    // given another size: a new name takes its place.
    GLint immutable = GL_FALSE;
    if (had)
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    if (immutable) {
        pglDeleteTextures(1, &Id);
        Id = 0;
        pglGenTextures(1, &Id);
        if (Id == 0) {
            delete thumbnail;
            return false;
        }
        pglBindTexture(GL_TEXTURE_2D, Id);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);

    // Rows are packed without padding; an RGB row of 1 or 2 pixels is not a
    // multiple of GL's default 4-byte unpack alignment.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool srgb = !HoldsValues && SrgbFiltering() && SrgbTextureFormat(pixelFormat);
    const TGLFormat gl = GLFormatOf(pixelFormat, srgb);
    TMipmapBuilder builder = mipmaps ? MipmapBuilder : mbGlu;
    // GLU takes 8 bits and 16 but no halves, and averages sRGB values as
    // values: those go through the processor. (A context's own builder
    // averages an sRGB texture's levels in linear light.)
    if (builder == mbGlu && mipmaps && (pixelFormat.Sample == stHalf || srgb))
        builder = mbProcessor;
    if (builder == mbFastest)
        builder = SoftwareRenderer() ? mbProcessor : mbContext;
    const bool software = mipmaps && builder == mbProcessor;
    const TGenerateMipmap generateMipmap = mipmaps && builder == mbContext ? GenerateMipmapOfContext() : nullptr;
    if (generateMipmap) {
        glTexImage2D(GL_TEXTURE_2D, 0, gl.Internal, GLsizei(width), GLsizei(height), 0, gl.Format, gl.Type, pixels);
        generateMipmap(GL_TEXTURE_2D);
    } else if (software && UploadHalvedChain(pixelFormat, srgb, width, height, pixels, release)) {
    } else if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, gl.Internal, GLint(width), GLint(height), gl.Format, gl.Type, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, gl.Internal, GLsizei(width), GLsizei(height), 0, gl.Format, gl.Type, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);

    Adopt(Id, width, height, pixelFormat, thumbnail);
    CutoutLevels = cutout;
    if (release)
        release->Clear();
    return true;
}

bool CTexture::UploadImage(const TPixelImage &image)
{
    return !image.Empty() && Upload(image.Width(), image.Height(), image.Format(), true, image.Data());
}

bool CTexture::UploadImage(TPixelImage &&image)
{
    return !image.Empty() && Upload(image.Width(), image.Height(), image.Format(), true, image.Data(), &image);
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
    return Upload(uint32_t(width), uint32_t(height), pixels.Format(), true, pixels.Data());
}

bool CTexture::UploadImageListItem(const TImageList *imageList, int32_t index)
{
    if (!imageList)
        return false;
    TBitmap bitmap;
    imageList->GetBitmap(index, &bitmap);
    return UploadBitmap(&bitmap, Magenta);
}

void CTexture::Adopt(uint32_t id, uint32_t width, uint32_t height, TPixelFormat format, TBitmap *thumbnail)
{
    if (Id != 0 && Id != id && GLEntryPointsReady())
        pglDeleteTextures(1, &Id);
    Id = id;
    Width = width;
    Height = height;
    Format = format;
    Revision = NextRevision();
    delete Thumbnail;
    Thumbnail = thumbnail;
    // The adopter sets the new pixels' thresholds.
    CutoutLevels = TCutoutLevels();
}

uint32_t CTexture::ExchangeName(uint32_t NewId)
{
    const uint32_t old = Id;
    Id = NewId;
    Revision = NextRevision();
    return old;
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
    Format = TPixelFormat();
    Revision = NextRevision();
    CutoutLevels = TCutoutLevels();
}

uint32_t CTexture::Surrender()
{
    const uint32_t id = Id;
    Id = 0;
    Release();
    return id;
}

void CTexture::MoveTo(CTexture &Other)
{
    if (&Other == this)
        return;
    Other.Release();
    Other.Id = Id;
    Other.Width = Width;
    Other.Height = Height;
    Other.Format = Format;
    Other.Thumbnail = Thumbnail;
    Other.Revision = Revision;
    Other.CutoutLevels = CutoutLevels;
    CutoutLevels = TCutoutLevels();
    Id = 0;
    Thumbnail = nullptr;
    Width = Height = 0;
    Format = TPixelFormat();
    Revision = NextRevision();
}
