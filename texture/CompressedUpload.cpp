// Choosing the compressed internal format the driver takes and specifying a texture's levels with
// the file's blocks, checked against the chain's sizes before anything reaches GL.
#include "texture/CompressedUpload.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstring>
#include <string>

#include "gl/EntryPoints.h"
#include "image/GpuTexture.h"
#include "image/StoredBlocks.h"
#include "texture/Texture.h"

// Puts a file's compressed blocks into GL only after the whole chain has been measured on the
// processor and a format found that the context lists. Three paths meet in the UploadStoredBlocks
// that takes an Id: a direct call, the overload for a CTexture, which first learns its kind from
// GL and may fill a fresh name instead, and MakeStoredKind, which reads a texture's own blocks
// back and sends them in again. BlocksAsStored is tested there, so it switches off all three. The
// state consulted is that of the context current at the call, and the texture binding is put back
// after each use.
bool BlocksAsStored = true;

namespace {

using TCompressedTexImage2D = void(GLAPIENTRY *)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei,
                                                 const void *);
using TGetStringi = const GLubyte *(GLAPIENTRY *)(GLenum, GLuint);

// The context's extension list, space-separated with a space at both
// ends; read through glGetStringi where a core context has no single string.
std::string Extensions()
{
    // The leading space lets Listed find the first name too, since it searches for a name with a
    // space on each side.
    std::string list = " ";
    if (const auto *all = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS))) {
        list.append(all).append(" ");
        return list;
    }
    glGetError(); // a core context's GL_INVALID_ENUM for the single string
    // Both ways this can fail end in the bare " ": count stays 0 when GL does not know the query,
    // and a null getStringi stops the loop before its first call.
    const auto getStringi = reinterpret_cast<TGetStringi>(GetGLProcAddress("glGetStringi"));
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; getStringi && i < count; ++i)
        if (const auto *name = reinterpret_cast<const char *>(getStringi(GL_EXTENSIONS, GLuint(i))))
            list.append(name).append(" ");
    return list;
}

// Matches whole names only. Without the spaces, GL_EXT_texture_sRGB would also be found inside
// GL_EXT_texture_sRGB_decode.
bool Listed(const std::string &List, const char *Name)
{
    return List.find(std::string(" ") + Name + " ") != std::string::npos;
}

// The context's GL version as major * 10 + minor.
int Version()
{
    // "4.6.0 ..." gives 46 and "3.3" gives 33. A string that does not start with digit, dot,
    // digit, such as "OpenGL ES 3.2", gives 0, which fails every version test in
    // StoredBlocksFormat and leaves the decision to the extension list.
    const auto *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    if (!version || version[0] < '1' || version[0] > '9' || version[1] != '.' || version[2] < '0' || version[2] > '9')
        return 0;
    return (version[0] - '0') * 10 + (version[2] - '0');
}

// The 2D binding of the active texture unit, taken by the functions below before they bind their
// own texture so that they can restore it.
GLint BoundTexture()
{
    GLint id = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
    return id;
}

// Binds Id for the query and restores the binding. The result stays 0 when GL refuses the query,
// and InKind finds no kind for 0.
GLint InternalFormatOf(uint32_t Id)
{
    const GLint previous = BoundTexture();
    GLint format = 0;
    pglBindTexture(GL_TEXTURE_2D, Id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return format;
}

using TGetCompressedTexImage = void(GLAPIENTRY *)(GLenum, GLint, void *);

// A colour format's plain and sRGB kinds.
struct TKinds {
    GLenum Plain, Srgb;
};
// BC4, BC5 and BC6H are absent because they have no sRGB kind. MakeStoredKind maps each pair back
// to a block format, so a pair added here needs a case there as well.
constexpr TKinds ColourKinds[] = {
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT},
    {GL_COMPRESSED_RGBA_BPTC_UNORM, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM},
};

// The internal format of the same blocks in the kind Srgb asks, or 0 for a
// format without an sRGB kind.
GLenum InKind(GLint Internal, bool Srgb)
{
    // Either member of a pair finds it: plain DXT5 with Srgb gives the sRGB DXT5 format, and the
    // sRGB one gives itself. StoredKindFollows relies on the second case to see that nothing has
    // to change.
    for (const TKinds &kinds : ColourKinds)
        if (GLenum(Internal) == kinds.Plain || GLenum(Internal) == kinds.Srgb)
            return Srgb ? kinds.Srgb : kinds.Plain;
    return 0;
}

} // namespace

// The extensions are read again on every call rather than remembered, so the answer belongs to
// whichever context is current.
uint32_t StoredBlocksFormat(TBlockFormat Format, bool Srgb)
{
    const std::string list = Extensions();
    const bool s3tc = Listed(list, "GL_EXT_texture_compression_s3tc");
    const bool s3tcSrgb = s3tc && Listed(list, "GL_EXT_texture_sRGB");
    // RGTC is core since GL 3.0, BPTC since 4.2 and texture swizzle since 3.3, so a context of
    // that version passes even if it no longer lists the extension.
    const bool rgtc = Listed(list, "GL_ARB_texture_compression_rgtc") ||
                      Listed(list, "GL_EXT_texture_compression_rgtc") || Version() >= 30;
    const bool bptc = Listed(list, "GL_ARB_texture_compression_bptc") || Version() >= 42;
    const bool swizzle = Listed(list, "GL_ARB_texture_swizzle") || Listed(list, "GL_EXT_texture_swizzle") ||
                         Version() >= 33;
    switch (Format) {
    case bfBc1:
        if (Srgb)
            return s3tcSrgb ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : 0;
        return s3tc ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : 0;
    case bfBc1Alpha:
        if (Srgb)
            return s3tcSrgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT : 0;
        return s3tc ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : 0;
    case bfBc2:
        if (Srgb)
            return s3tcSrgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : 0;
        return s3tc ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT : 0;
    case bfBc3:
        if (Srgb)
            return s3tcSrgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : 0;
        return s3tc ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : 0;
    case bfBc4:
        // LATC comes first because a luminance format repeats its value in red, green and blue by
        // itself. RGTC holds red alone and is taken only where the swizzle set after the upload
        // can spread it.
        if (Listed(list, "GL_EXT_texture_compression_latc"))
            return GL_COMPRESSED_LUMINANCE_LATC1_EXT;
        return rgtc && swizzle ? GL_COMPRESSED_RED_RGTC1 : 0;
    case bfBc5: return rgtc ? GL_COMPRESSED_RG_RGTC2 : 0;
    case bfBc6h: return bptc ? GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT : 0;
    case bfBc7:
        if (bptc)
            return Srgb ? GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM : GL_COMPRESSED_RGBA_BPTC_UNORM;
        return 0;
    }
    return 0;
}

bool UploadStoredBlocks(uint32_t Id, const TStoredBlocks &Blocks, bool Srgb)
{
    if (!BlocksAsStored || Id == 0 || !GLEntryPointsReady() || Blocks.Width == 0 || Blocks.Height == 0 ||
        Blocks.Levels.size() != FullChainLevels(Blocks.Width, Blocks.Height))
        return false;
    // Each side halves and stops at 1: 8x2 is followed by 4x1, 2x1 and 1x1. The byte count must
    // match exactly because GL is later given the vector's own size, and it must fit the signed
    // 32-bit GLsizei it is cast to.
    for (size_t level = 0; level < Blocks.Levels.size(); ++level) {
        const uint32_t w = std::max<uint32_t>(1, Blocks.Width >> level);
        const uint32_t h = std::max<uint32_t>(1, Blocks.Height >> level);
        if (Blocks.Levels[level].size() != BlockLevelBytes(Blocks.Format, w, h) ||
            Blocks.Levels[level].size() > uint64_t(INT32_MAX))
            return false;
    }
    // A failed query leaves limit at 0, which counts as a refusal.
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (limit <= 0 || Blocks.Width > uint32_t(limit) || Blocks.Height > uint32_t(limit))
        return false;
    const GLenum internal = StoredBlocksFormat(Blocks.Format, Srgb);
    const auto compressedTexImage2D =
        reinterpret_cast<TCompressedTexImage2D>(GetGLProcAddress("glCompressedTexImage2D"));
    if (internal == 0 || !compressedTexImage2D)
        return false;

    // Errors from before are not this upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLint previous = BoundTexture();
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    pglBindTexture(GL_TEXTURE_2D, Id);
    bool done = true;
    for (size_t level = 0; level < Blocks.Levels.size(); ++level) {
        const uint32_t w = std::max<uint32_t>(1, Blocks.Width >> level);
        const uint32_t h = std::max<uint32_t>(1, Blocks.Height >> level);
        const std::vector<uint8_t> &bytes = Blocks.Levels[level];
        compressedTexImage2D(GL_TEXTURE_2D, GLint(level), internal, GLsizei(w), GLsizei(h), 0, GLsizei(bytes.size()),
                             bytes.data());
        // Asked after every level, so that an error is known to belong to the level just
        // specified.
        if (glGetError() == GL_NO_ERROR)
            continue;
        // Refused at level 0 (storage that cannot be specified again, or
        // no memory): the texture is as it was. Further down, the levels
        // that went in are kept and the chain ends above the one refused,
        // rather than mixing two formats.
        if (level > 0)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(level - 1));
        // A chain cut short still counts as done: if level 3 is refused, the maximum level becomes
        // 2 and the result is true. Only a refusal at level 0 gives false.
        done = level > 0;
        break;
    }
    // A stored 0.4 then samples as (0.4, 0.4, 0.4, 1). This has to come before the old binding is
    // restored, as the parameter goes to the bound texture.
    if (done && internal == GL_COMPRESSED_RED_RGTC1) {
        const GLint grey[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, grey);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return done;
}

bool UploadStoredBlocks(CTexture &Texture, const TStoredBlocks &Blocks)
{
    if (Texture.GetId() == 0 || Texture.GetWidth() != Blocks.Width || Texture.GetHeight() != Blocks.Height ||
        !GLEntryPointsReady())
        return false;
    // Read before anything is replaced: the decoded texture's format is the only record here of
    // whether its colour is sampled as light.
    const bool srgb = SrgbInternalFormat(InternalFormatOf(Texture.GetId()));
    const GLint previous = BoundTexture();
    // Stays GL_FALSE where the context does not know the parameter, and the storage is then
    // specified again in place. An error left by the query is cleared before the upload starts.
    GLint immutable = GL_FALSE;
    pglBindTexture(GL_TEXTURE_2D, Texture.GetId());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
    if (!immutable)
        return UploadStoredBlocks(Texture.GetId(), Blocks, srgb);
    // The new name is filled completely before the exchange, so a failure deletes only the new one
    // and Texture keeps its picture.
    GLuint id = 0;
    pglGenTextures(1, &id);
    if (id == 0)
        return false;
    if (!UploadStoredBlocks(id, Blocks, srgb)) {
        pglDeleteTextures(1, &id);
        return false;
    }
    // The decoded texture's sampling parameters go with its name: the new
    // one starts from GL's defaults, which every frame sets anyway.
    GLuint old = Texture.ExchangeName(id);
    pglDeleteTextures(1, &old);
    return true;
}

bool HeldAsStored(const CTexture &Texture)
{
    if (Texture.GetId() == 0 || !GLEntryPointsReady())
        return false;
    const GLint previous = BoundTexture();
    GLint compressed = GL_FALSE;
    pglBindTexture(GL_TEXTURE_2D, Texture.GetId());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return compressed == GL_TRUE;
}

bool SrgbInternalFormat(int Internal)
{
    switch (Internal) {
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_SRGB:
    case GL_SRGB_ALPHA:
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM: return true;
    default: return false;
    }
}

// With no texture or no entry points the answer is true, meaning nothing to change, and
// MakeStoredKind stops there.
bool StoredKindFollows(const CTexture &Texture, bool Srgb)
{
    if (Texture.GetId() == 0 || !GLEntryPointsReady())
        return true;
    const GLint internal = InternalFormatOf(Texture.GetId());
    const GLenum wanted = InKind(internal, Srgb);
    return wanted == 0 || wanted == GLenum(internal);
}

bool MakeStoredKind(const CTexture &Texture, bool Srgb)
{
    if (StoredKindFollows(Texture, Srgb) || !HeldAsStored(Texture))
        return false;
    // Not 0 here: StoredKindFollows has already returned true for formats without a pair.
    const GLenum wanted = InKind(InternalFormatOf(Texture.GetId()), Srgb);
    const auto getCompressedTexImage =
        reinterpret_cast<TGetCompressedTexImage>(GetGLProcAddress("glGetCompressedTexImage"));
    if (!getCompressedTexImage)
        return false;
    TStoredBlocks blocks;
    blocks.Width = Texture.GetWidth();
    blocks.Height = Texture.GetHeight();
    // Both kinds are listed because wanted may be either. Of the pairs in ColourKinds only BC7's
    // is left for the default.
    switch (wanted) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT: blocks.Format = bfBc1; break;
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT: blocks.Format = bfBc1Alpha; break;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT: blocks.Format = bfBc2; break;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT: blocks.Format = bfBc3; break;
    default: blocks.Format = bfBc7; break;
    }
    // Every level read before any is specified again.
    const GLint previous = BoundTexture();
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    pglBindTexture(GL_TEXTURE_2D, Texture.GetId());
    const uint32_t levels = FullChainLevels(blocks.Width, blocks.Height);
    for (uint32_t level = 0; level < levels; ++level) {
        // A level GL does not report stays at size 0 and becomes an empty vector, which fails the
        // size check in UploadStoredBlocks before the texture is touched.
        GLint size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, GLint(level), GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        blocks.Levels.emplace_back(size_t(std::max(size, 0)));
        if (size > 0)
            getCompressedTexImage(GL_TEXTURE_2D, GLint(level), blocks.Levels.back().data());
    }
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // The sizes are checked again there: a chain GL holds short is left.
    return UploadStoredBlocks(Texture.GetId(), blocks, Srgb);
}
