// Reading a texture's level 0 back and uploading it again under the current sRGB choice.
#include "texture/ColourRemake.h"

#include <GL/gl.h>

#include "gl/EntryPoints.h"
#include "image/LinearLight.h"
#include "image/PixelImage.h"
#include "texture/CompressedUpload.h"
#include "texture/GLFormat.h"
#include "texture/Texture.h"

namespace {

GLint InternalFormatOf(uint32_t id)
{
    GLint previous = 0, format = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    pglBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return format;
}

} // namespace

bool TextureFollowsSrgbChoice(const CTexture &Texture)
{
    if (Texture.GetId() == 0 || !GLEntryPointsReady())
        return true;
    // A file's blocks held as stored keep them: only their kind follows.
    if (HeldAsStored(Texture))
        return StoredKindFollows(Texture, SrgbFiltering());
    const bool wanted = SrgbFiltering() && SrgbTextureFormat(Texture.GetFormat());
    return SrgbInternalFormat(InternalFormatOf(Texture.GetId())) == wanted;
}

bool RemakeForSrgbChoice(CTexture &Texture)
{
    if (TextureFollowsSrgbChoice(Texture))
        return false;
    if (HeldAsStored(Texture))
        return MakeStoredKind(Texture, SrgbFiltering());
    TPixelImage pixels;
    if (!pixels.Allocate(Texture.GetWidth(), Texture.GetHeight(), Texture.GetFormat()))
        return false;
    // GL hands an sRGB texture's texels back as stored, not as light: the
    // values are the picture's own.
    const TGLFormat gl = GLFormatOf(Texture.GetFormat());
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    pglBindTexture(GL_TEXTURE_2D, Texture.GetId());
    glGetTexImage(GL_TEXTURE_2D, 0, gl.Format, gl.Type, pixels.Data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return Texture.UploadImage(std::move(pixels));
}
