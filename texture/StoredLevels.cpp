// The file's levels over the built ones, and the chain below them built from the file's last.
#include "texture/StoredLevels.h"

#include <algorithm>

#include "gl/EntryPoints.h"
#include "image/LinearLight.h"
#include "image/Mipmaps.h"
#include "image/PixelImage.h"
#include "texture/CompressedUpload.h"
#include "texture/GLFormat.h"
#include "texture/Texture.h"

// Tries the stored blocks first. Otherwise it overwrites level 1 onwards with Levels and halves
// the last of them down to 1 x 1. glTexSubImage2D only replaces texels, so every level must
// already have storage of the matching size.
void PutStoredLevels(CTexture &Texture, const std::vector<TPixelImage> &Levels, const TStoredBlocks *Blocks)
{
    if (Blocks && UploadStoredBlocks(Texture, *Blocks))
        return;
    // Checked before front() and back(), which need at least one element, and before any GL state
    // changes.
    if (Levels.empty() || Texture.GetId() == 0)
        return;
    const TPixelFormat format = Levels.front().Format();
    const TGLFormat gl = GLFormatOf(format);
    GLint previous = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    pglBindTexture(GL_TEXTURE_2D, Texture.GetId());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Runs on through both loops: after three stored images it is 4, the first level to be built.
    int level = 1;
    for (const TPixelImage &image : Levels)
        glTexSubImage2D(GL_TEXTURE_2D, level++, 0, 0, GLsizei(image.Width()), GLsizei(image.Height()), gl.Format,
                        gl.Type, image.Data());
    uint32_t width = Levels.back().Width(), height = Levels.back().Height();
    const size_t bpp = format.BytesPerPixel();
    // Built as the texture's own levels were just built: in light for an
    // sRGB texture, as values for a slot of data.
    const bool light = !Texture.GetHoldsValues() && SrgbFiltering() && SrgbTextureFormat(format);
    std::vector<uint8_t> above(Levels.back().Data(), Levels.back().Data() + Levels.back().Bytes()), below;
    // A last level of 8 x 2 gives 4 x 1, 2 x 1 and 1 x 1; one already 1 x 1 adds nothing.
    while (width > 1 || height > 1) {
        const uint32_t w = std::max<uint32_t>(1, width / 2), h = std::max<uint32_t>(1, height / 2);
        below.resize(size_t(w) * h * bpp);
        if (light)
            HalveImageLinearLight(above.data(), width, height, format, below.data());
        else
            HalveImage(above.data(), width, height, format, below.data());
        glTexSubImage2D(GL_TEXTURE_2D, level++, 0, 0, GLsizei(w), GLsizei(h), gl.Format, gl.Type, below.data());
        // The level just made becomes the next source without a copy; the old buffer is resized
        // and overwritten next round.
        above.swap(below);
        width = w;
        height = h;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
}
