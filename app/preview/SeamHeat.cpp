// Builds the seam heat alpha picture from the edge scores (square-root lifted so faint seams show)
// and uploads it as a GL alpha texture.
#include "app/preview/SeamHeat.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

#include "gl/EntryPoints.h"

namespace {

// Excess is a fraction of the range above the typical difference; a seam
// that is plainly visible often uses only a small part of that range, so
// the square root lifts faint seams into sight while the strongest stay
// strongest.
uint8_t HeatAlpha(float Excess) { return uint8_t(std::lround(255.0f * std::sqrt(std::clamp(Excess, 0.0f, 1.0f)))); }

// The largest excess along an edge over the texels [First, Last).
float BandExcess(const TSeamEdge &Edge, uint64_t First, uint64_t Last)
{
    float excess = 0.0f;
    for (uint64_t i = First; i < Last; ++i)
        excess = std::max(excess, Edge.Excess(size_t(i)));
    return excess;
}

} // namespace

TSeamHeatPicture MakeSeamHeatPicture(const TSeamScore &Score, uint32_t TextureWidth, uint32_t TextureHeight)
{
    TSeamHeatPicture picture;
    if (TextureWidth == 0 || TextureHeight == 0)
        return picture;
    picture.Width = std::min(TextureWidth, TSeamHeatPicture::MaxSide);
    picture.Height = std::min(TextureHeight, TSeamHeatPicture::MaxSide);
    picture.Alpha.assign(size_t(picture.Width) * picture.Height, 0);
    auto at = [&](uint32_t x, uint32_t y) -> uint8_t & { return picture.Alpha[size_t(y) * picture.Width + x]; };
    auto raise = [](uint8_t &alpha, float excess) { alpha = std::max(alpha, HeatAlpha(excess)); };
    // Both texels beside the wrap edge take the pair's heat.
    for (uint32_t y = 0; y < picture.Height; ++y) {
        const uint64_t first = uint64_t(y) * TextureHeight / picture.Height;
        const uint64_t last = uint64_t(y + 1) * TextureHeight / picture.Height;
        const float excess = BandExcess(Score.AcrossEdge, first, last);
        raise(at(0, y), excess);
        raise(at(picture.Width - 1, y), excess);
    }
    for (uint32_t x = 0; x < picture.Width; ++x) {
        const uint64_t first = uint64_t(x) * TextureWidth / picture.Width;
        const uint64_t last = uint64_t(x + 1) * TextureWidth / picture.Width;
        const float excess = BandExcess(Score.DownEdge, first, last);
        raise(at(x, 0), excess);
        raise(at(x, picture.Height - 1), excess);
    }
    return picture;
}

void CSeamHeatTexture::Upload(const TSeamHeatPicture &Picture)
{
    Release();
    if (Picture.Alpha.empty() || !GLEntryPointsReady())
        return;
    GLuint id = 0;
    pglGenTextures(1, &id);
    GLint previous = 0, alignment = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    pglBindTexture(GL_TEXTURE_2D, id);
    // Rows of one byte a texel are not padded.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, GLsizei(Picture.Width), GLsizei(Picture.Height), 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, Picture.Alpha.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
    Id = id;
}

void CSeamHeatTexture::Release()
{
    if (Id != 0) {
        const GLuint id = Id;
        pglDeleteTextures(1, &id);
    }
    Id = 0;
}
