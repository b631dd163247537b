// Fills a texture's levels band by band in a GL texture of its own, restoring the caller's binding,
// and hands it to a CTexture with the view's texture state carried over.
#include "texture/TextureBuilder.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstring>

#include "gl/EntryPoints.h"
#include "image/LinearLight.h"
#include "image/PixelImage.h"
#include "texture/GLFormat.h"
#include "texture/Texture.h"
#include "texture/Thumbnail.h"

namespace {

// Binds `id` for the lifetime of the object and then puts back whatever
// was bound: the frame in between draws with its own texture.
class TBinding {
public:
    explicit TBinding(uint32_t id)
    {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &Previous);
        pglBindTexture(GL_TEXTURE_2D, id);
    }
    ~TBinding() { pglBindTexture(GL_TEXTURE_2D, GLuint(Previous)); }
    TBinding(const TBinding &) = delete;
    TBinding &operator=(const TBinding &) = delete;

private:
    GLint Previous = 0;
};

uint32_t LevelSize(uint32_t size, int level) { return std::max(1u, size >> level); }

bool HasAnisotropy()
{
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    return extensions && (std::strstr(extensions, "GL_EXT_texture_filter_anisotropic") ||
                          std::strstr(extensions, "GL_ARB_texture_filter_anisotropic"));
}

// The settings a texture carries from frame to frame (the views set them
// and some, the anisotropy, stay until changed), from one texture name to
// another.
void CopyParameters(uint32_t from, uint32_t to)
{
    GLint filters[2] = {}, wraps[2] = {};
    GLfloat anisotropy = 1;
    const bool anisotropic = HasAnisotropy();
    pglBindTexture(GL_TEXTURE_2D, from);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filters[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filters[1]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wraps[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wraps[1]);
    if (anisotropic)
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    pglBindTexture(GL_TEXTURE_2D, to);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filters[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filters[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wraps[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wraps[1]);
    if (anisotropic)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

using TTexStorage2D = void(GLAPIENTRY *)(GLenum target, GLsizei levels, GLenum internal, GLsizei width,
                                         GLsizei height);

// The context's glTexStorage2D (GL 4.2, ARB_texture_storage), or null.
TTexStorage2D TexStorageOfContext()
{
    const auto *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    const bool has = (version && (version[0] > '4' || (version[0] == '4' && version[2] >= '2'))) ||
                     (extensions && std::strstr(extensions, "GL_ARB_texture_storage"));
    return has ? reinterpret_cast<TTexStorage2D>(GetGLProcAddress("glTexStorage2D")) : nullptr;
}

// Storage wants a sized format: the 8-bit ones GL_RGB and GL_RGBA stand for.
GLenum SizedFormat(GLint internal)
{
    switch (internal) {
    case GL_RGB: return GL_RGB8;
    case GL_RGBA: return GL_RGBA8;
    default: return GLenum(internal);
    }
}

} // namespace

bool CTextureBuilder::Begin(uint32_t width, uint32_t height, TPixelFormat format, bool srgb)
{
    srgb = srgb && SrgbTextureFormat(format);
    if (Id != 0 && width == Width && height == Height && format == Format && srgb == Srgb)
        return true;
    Abort();
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (!GLEntryPointsReady() || width == 0 || height == 0 || limit <= 0 || width > uint32_t(limit) ||
        height > uint32_t(limit))
        return false;
    pglGenTextures(1, &Id);
    if (Id == 0)
        return false;
    const TBinding binding(Id);
    // The filters first: with a mipmapped minifying filter the driver makes
    // room for the whole chain at once, instead of for level 0 alone and
    // then again, with a copy, when level 1 arrives.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const TGLFormat gl = GLFormatOf(format, srgb);
    int levels = 1;
    while (LevelSize(width, levels - 1) > 1 || LevelSize(height, levels - 1) > 1)
        ++levels;
    if (const TTexStorage2D storage = TexStorageOfContext()) {
        for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
        }
        storage(GL_TEXTURE_2D, levels, SizedFormat(gl.Internal), GLsizei(width), GLsizei(height));
        if (glGetError() != GL_NO_ERROR) {
            Abort();
            return false;
        }
    } else {
        for (int level = 0; level < levels; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, gl.Internal, GLsizei(LevelSize(width, level)),
                         GLsizei(LevelSize(height, level)), 0, gl.Format, gl.Type, nullptr);
    }
    Width = width;
    Height = height;
    Format = format;
    Srgb = srgb;
    return true;
}

void CTextureBuilder::PutRows(int Level, uint32_t FirstRow, uint32_t Rows, const uint8_t *Pixels)
{
    if (Id == 0 || !Pixels || Level < 0 || Level > 31)
        return;
    const uint32_t w = LevelSize(Width, Level), h = LevelSize(Height, Level);
    // Level L exists while level L - 1 is larger than 1 x 1.
    const bool exists = Level == 0 || LevelSize(Width, Level - 1) > 1 || LevelSize(Height, Level - 1) > 1;
    if (!exists || FirstRow >= h)
        return;
    Rows = std::min(Rows, h - FirstRow);
    const TBinding binding(Id);
    // Rows are packed; an RGB row of 1 or 2 pixels is not a multiple of
    // GL's default 4-byte unpack alignment.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const TGLFormat gl = GLFormatOf(Format, Srgb);
    glTexSubImage2D(GL_TEXTURE_2D, Level, 0, GLint(FirstRow), GLsizei(w), GLsizei(Rows), gl.Format, gl.Type, Pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
}

bool CTextureBuilder::Commit(CTexture &Target, const TPixelImage &Thumbnail)
{
    return CommitBuilt(Detach(), Target, Thumbnail);
}

bool CTextureBuilder::CommitBuilt(const TBuiltTexture &Built, CTexture &Target, const TPixelImage &Thumbnail)
{
    if (Built.Id == 0)
        return false;
    TBitmap *thumbnail =
        Thumbnail.Empty() ? nullptr : MakeThumbnail(Thumbnail.Width(), Thumbnail.Height(), Thumbnail.Format(),
                                                    Thumbnail.Data());
    // What the views left on the texture shown stays on the picture that
    // replaces it. The texture is left bound, as an upload leaves it.
    if (Target.GetId() != 0)
        CopyParameters(Target.GetId(), Built.Id);
    pglBindTexture(GL_TEXTURE_2D, Built.Id);
    Target.Adopt(Built.Id, Built.Width, Built.Height, Built.Format, thumbnail);
    return true;
}

TBuiltTexture CTextureBuilder::Detach()
{
    const TBuiltTexture built{Id, Width, Height, Format};
    Id = 0;
    Width = Height = 0;
    Format = TPixelFormat();
    Srgb = false;
    return built;
}

void CTextureBuilder::Abort()
{
    if (Id != 0 && GLEntryPointsReady())
        pglDeleteTextures(1, &Id);
    Id = 0;
    Width = Height = 0;
    Format = TPixelFormat();
    Srgb = false;
}
