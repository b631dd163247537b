// Textures in tests: one given back at the end of its scope, and its levels
// read back from the GL context that is current.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/Image.h"
#include "texture/Texture.h"

struct TScopedTexture : CTexture {
    using CTexture::CTexture;
    ~TScopedTexture() { Release(); }
};

// One level of the 2D texture Id as packed rows, 3 bytes a pixel, or 4 with
// Alpha. Leaves Id bound and the pack alignment as it was.
inline std::vector<uint8_t> ReadTextureLevel(GLuint id, int level, bool alpha)
{
    glBindTexture(GL_TEXTURE_2D, id);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * (alpha ? 4 : 3));
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!bytes.empty())
        glGetTexImage(GL_TEXTURE_2D, level, alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return bytes;
}

// A level of the texture as an image: its colours, alpha left out.
inline TTestImage TextureImage(const CTexture &texture, int level = 0)
{
    const std::vector<uint8_t> rgb = ReadTextureLevel(texture.GetId(), level, false);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    return ImageFromPixels(w, h, rgb.data(), 3);
}
