// The sampling parameters every frame sets on the textures it draws with.
#include "app/preview/TextureSampling.h"

#include <GL/glext.h>
#include <cstring>

#include "app/preview/DistantView.h"

// An sRGB texture is sampled as light (the frame encodes it again), but the
// difference view compares stored values: its two textures skip the
// decoding. Set on every texture a frame samples, so that no frame inherits
// another's.
void SetSrgbDecoding(bool Decode)
{
    const auto *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    if (extensions && std::strstr(extensions, "GL_EXT_texture_sRGB_decode"))
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, Decode ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
}

// Every parameter of the bound texture that its sampling depends on. An
// upload, the texture builder (which carries the shown texture's settings
// over to the next one) and the other views leave theirs on the texture;
// these win, so that what a frame shows depends on nothing but its state.
void SetSampling(const TPreviewState &State, bool Mipmapped, GLfloat Anisotropy)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, State.Bilinear ? GL_LINEAR : GL_NEAREST);
    GLint minFilter = State.Bilinear ? GL_LINEAR : GL_NEAREST;
    if (Mipmapped)
        minFilter = State.Bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    // The whole grid is one quad whose texture coordinates run over all its
    // tiles.
    const GLint wrap = State.Mirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, Anisotropy);
    // The whole chain of levels, chosen without bias: at scale 1 level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -1000.0f);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, 1000.0f);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, 0.0f);
    SetSrgbDecoding(SampleSrgbAsLight());
}
