// The one choice of GL internal format, format and type for a picture's pixel format, shared by
// every upload path so that they all make the same texture.
#pragma once

#include <GL/gl.h>

#include "image/PixelFormat.h"

struct TGLFormat {
    GLint Internal;
    GLenum Format;
    GLenum Type;
};

// Sized internal formats, so that a 16-bit picture keeps its 16 bits and a
// half-float one its range above 1 (GL_RGBA16F is core since GL 3.0 and
// ARB_texture_float before it). With Srgb, 8-bit colour becomes an sRGB
// texture (GL 2.1): GL turns its values into light before filtering, so that
// magnification, minification and anisotropy average light; deeper samples
// have no sRGB format and keep theirs.
inline TGLFormat GLFormatOf(TPixelFormat Pixels, bool Srgb = false)
{
    const GLenum format = Pixels.HasAlpha ? GL_RGBA : GL_RGB;
    switch (Pixels.Sample) {
    case stUnorm16: return {Pixels.HasAlpha ? GL_RGBA16 : GL_RGB16, format, GL_UNSIGNED_SHORT};
    case stHalf: return {Pixels.HasAlpha ? GL_RGBA16F : GL_RGB16F, format, GL_HALF_FLOAT};
    case stUnorm8: break;
    }
    if (Srgb)
        return {Pixels.HasAlpha ? GL_SRGB8_ALPHA8 : GL_SRGB8, format, GL_UNSIGNED_BYTE};
    // 8 bits as they always were: the driver's own choice for GL_RGB(A).
    return {GLint(format), format, GL_UNSIGNED_BYTE};
}
