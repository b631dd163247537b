// The lit colour baked into a texture (and, for the perspective views, the surface beside it): what
// it depends on, its storage and levels, and the bands of rows drawn into it, a few each frame.
#include "app/preview/MaterialBake.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/preview/DistantView.h"
#include "app/preview/PictureShading.h"
#include "app/preview/PreviewGL.h"
#include "app/preview/TextureSampling.h"

namespace {

// Everything the lit colour of a texel depends on in 2D, or, for the
// perspective views (Surface), its colour lit without the highlight and its
// surface. The view, scale, filtering, offset, exposure and alpha display
// are not among them: they apply to the baked colour as to any picture.
struct TBakeKey {
    uint32_t AlbedoId = 0;
    uint64_t Revision = 0;
    uint32_t Width = 0, Height = 0;
    bool Srgb = false;
    TMaterialTextures Maps{};
    float LightAzimuth = 0, LightElevation = 0;
    bool GreenDown = false;
    bool Mirror = false;
    bool Surface = false;

    bool operator==(const TBakeKey &) const = default;
};

// The bake held, made in the context whose texture of that name carries
// Label, and how far it has come.
struct TBake {
    TBakeKey Key;
    GLuint Id = 0;
    // The surface beside the colour, for the perspective views; 0 in 2D.
    GLuint SurfaceId = 0;
    std::string Label;
    uint32_t Width = 0, Height = 0;
    uint32_t RowsDone = 0;
    // The colour's levels are built (a large bake's surface's follow in
    // the next frame), and then the surface's.
    bool ColourLevels = false;
    bool Complete = false;
};

TBake Held;
uint64_t Serial = 0;
// The last frame would have drawn the bake had it been complete.
bool Waiting = false;

// A bake of up to 32 million texels (128 MB, with its levels about 170):
// a 4096 x 4096 material, or a mirrored one of 2048 x 2048. Larger ones
// are lit live.
constexpr uint64_t LargestBake = uint64_t(1) << 25;

bool Labelled(const TPreviewGL &gl, GLuint id, const std::string &label)
{
    if (id == 0 || !glIsTexture(id))
        return false;
    if (!gl.GetObjectLabel)
        return true;
    std::vector<char> text(label.size() + 2);
    GLsizei length = 0;
    gl.GetObjectLabel(GL_TEXTURE, id, GLsizei(text.size()), &length, text.data());
    return length == GLsizei(label.size()) && std::memcmp(text.data(), label.data(), label.size()) == 0;
}

// Drops the bake: deleted when it belongs to the current context, else
// forgotten (its context took it along, or the name is another's now).
void Drop(const TPreviewGL &gl)
{
    if (Labelled(gl, Held.Id, Held.Label)) {
        glDeleteTextures(1, &Held.Id);
        if (Held.SurfaceId != 0)
            glDeleteTextures(1, &Held.SurfaceId);
    }
    Held = TBake{};
}

// Storage of the held bake's size, with a full chain of levels.
bool MakeStorage(const TPreviewGL &gl, GLuint &Id, GLenum Format)
{
    GLsizei levels = 1;
    while ((std::max(Held.Width, Held.Height) >> levels) > 0)
        ++levels;
    glGenTextures(1, &Id);
    glBindTexture(GL_TEXTURE_2D, Id);
    if (gl.TexStorage2D)
        gl.TexStorage2D(GL_TEXTURE_2D, levels, Format, GLsizei(Held.Width), GLsizei(Held.Height));
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(Format), GLsizei(Held.Width), GLsizei(Held.Height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    return glGetError() == GL_NO_ERROR;
}

// The surface is data: a normal, a roughness and an occlusion.
bool MakeSurface(const TPreviewGL &gl) { return MakeStorage(gl, Held.SurfaceId, GL_RGBA8); }

// Makes the bake's colour storage, and its surface's when it is needed and
// small: a large one's takes a frame of its own (new storage costs about
// what a band does to draw).
bool Start(const TPreviewGL &gl, const TBakeKey &Key)
{
    const uint32_t factor = Key.Mirror ? 2 : 1;
    const uint64_t width = uint64_t(Key.Width) * factor, height = uint64_t(Key.Height) * factor;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest <= 0 || width > uint64_t(largest) || height > uint64_t(largest) || width * height > LargestBake)
        return false;
    Held.Key = Key;
    Held.Width = uint32_t(width);
    Held.Height = uint32_t(height);
    Held.Label = "tessellon lit colour " + std::to_string(++Serial);
    bool made = MakeStorage(gl, Held.Id, Key.Srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8);
    if (gl.ObjectLabel)
        gl.ObjectLabel(GL_TEXTURE, Held.Id, -1, Held.Label.c_str());
    if (made && Key.Surface && width * height <= LitBakeTexelsPerFrame)
        made = MakeSurface(gl);
    return made;
}

// Draws rows First to Last of the bake through a framebuffer of its own,
// the previous binding restored. False when the framebuffer or the program
// cannot be had.
bool DrawRows(const TPreviewGL &gl, const TPreviewState &State, const TLitAlbedo &Texture,
              const TMaterialTextures &Maps, uint32_t First, uint32_t Last)
{
    GLint drawn = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Held.Id, 0);
    if (Held.SurfaceId != 0) {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, Held.SurfaceId, 0);
        const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        gl.DrawBuffers(2, buffers);
    }
    bool drew = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (drew) {
        // Every texel of the albedo's level 0 is sampled at its centre, as
        // stored: the bake's texel (i, j) is the lit colour at texture
        // coordinates ((i + 0.5) / width, (j + 0.5) / height), over two
        // periods each way when mirrored.
        TPreviewState bake = State;
        bake.TileMode = tmTile2D;
        bake.Bilinear = false;
        bake.BreakUp = false;
        gl.ActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, Texture.Id);
        SetSampling(bake, true, 1.0f);
        SetSrgbDecoding(false);
        drew = BeginLitBake(bake, {Texture.Width, Texture.Height, Texture.HasAlpha, {}, Maps}, Held.SurfaceId != 0);
    }
    if (drew) {
        glViewport(0, 0, GLsizei(Held.Width), GLsizei(Held.Height));
        for (const GLenum matrix : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
            glMatrixMode(matrix);
            glLoadIdentity();
        }
        const float periods = Held.Key.Mirror ? 2.0f : 1.0f;
        const float t0 = float(First) / float(Held.Height), t1 = float(Last) / float(Held.Height);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, t0 * periods);
        glVertex2f(-1.0f, 2.0f * t0 - 1.0f);
        glTexCoord2f(periods, t0 * periods);
        glVertex2f(1.0f, 2.0f * t0 - 1.0f);
        glTexCoord2f(periods, t1 * periods);
        glVertex2f(1.0f, 2.0f * t1 - 1.0f);
        glTexCoord2f(0.0f, t1 * periods);
        glVertex2f(-1.0f, 2.0f * t1 - 1.0f);
        glEnd();
        EndPictureShading();
    }
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawn));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    gl.DeleteFramebuffers(1, &framebuffer);
    return drew;
}

} // namespace

TLitBake LitBakeFor(const TPreviewState &State, const TLitAlbedo &Texture, const TMaterialTextures &Maps)
{
    Waiting = false;
    TPreviewGL gl;
    gl.Load();
    if (!gl.HasFramebuffers())
        return {};
    // A bake of another context is no longer there.
    if (Held.Id != 0 && !Labelled(gl, Held.Id, Held.Label))
        Held = TBake{};
    const TMaterialTextures &maps = Maps;
    const bool revisions = Texture.Revision != 0 && (maps.NormalId == 0 || maps.NormalRevision != 0) &&
                           (maps.RoughnessId == 0 || maps.RoughnessRevision != 0) &&
                           (maps.HeightId == 0 || maps.HeightRevision != 0) &&
                           (maps.OcclusionId == 0 || maps.OcclusionRevision != 0);
    if (!MaterialLit(State) || State.BreakUp || !revisions || Texture.Id == 0 ||
        Texture.Width == 0 || Texture.Height == 0) {
        // Another picture: the bake of the last one is of no more use.
        if (Held.Id != 0 && (Held.Key.AlbedoId != Texture.Id || Held.Key.Revision != Texture.Revision))
            Drop(gl);
        return {};
    }
    glBindTexture(GL_TEXTURE_2D, Texture.Id);
    const TBakeKey key{Texture.Id,          Texture.Revision,     Texture.Width,          Texture.Height,
                       BoundTextureIsSrgb(), maps,                 State.LightAzimuth,     State.LightElevation,
                       State.NormalGreenDown, State.Mirror,        State.TileMode != tmTile2D};
    if (Held.Id != 0 && !(Held.Key == key)) {
        // Another light over a material of the same size: its storage is
        // drawn over again rather than made anew (a large one takes longer
        // to make than a band takes to draw). Frames are lit live until the
        // last band is in.
        if (key.Width == Held.Key.Width && key.Height == Held.Key.Height && key.Srgb == Held.Key.Srgb &&
            key.Mirror == Held.Key.Mirror && key.Surface == Held.Key.Surface) {
            Held.Key = key;
            Held.RowsDone = 0;
            Held.ColourLevels = false;
            Held.Complete = false;
        } else {
            Drop(gl);
        }
    }
    // A large bake's surface storage is made in a frame after its colour's,
    // and the first band drawn in the frame after that.
    if (Held.Id == 0) {
        if (!Start(gl, key)) {
            Drop(gl);
            return {};
        }
        if (Held.Key.Surface && Held.SurfaceId == 0) {
            Waiting = true;
            return {};
        }
    } else if (Held.Key.Surface && Held.SurfaceId == 0) {
        if (!MakeSurface(gl)) {
            Drop(gl);
            return {};
        }
        Waiting = true;
        return {};
    }
    if (Held.RowsDone < Held.Height) {
        const uint32_t rows =
            uint32_t(std::clamp<uint64_t>(LitBakeTexelsPerFrame / Held.Width, 1, Held.Height - Held.RowsDone));
        if (!DrawRows(gl, State, Texture, Maps, Held.RowsDone, Held.RowsDone + rows)) {
            Drop(gl);
            return {};
        }
        Held.RowsDone += rows;
        // A large bake's levels take a frame of their own: they cost about
        // what a band does.
        if (Held.RowsDone < Held.Height || uint64_t(Held.Width) * Held.Height > LitBakeTexelsPerFrame) {
            Waiting = true;
            return {};
        }
    }
    if (!Held.ColourLevels) {
        // The context averages an sRGB texture's levels in light (as the
        // albedo's own are), a plain one's as values.
        glBindTexture(GL_TEXTURE_2D, Held.Id);
        gl.GenerateMipmap(GL_TEXTURE_2D);
        Held.ColourLevels = true;
        if (Held.SurfaceId != 0 && uint64_t(Held.Width) * Held.Height > LitBakeTexelsPerFrame) {
            Waiting = true;
            return {};
        }
    }
    if (!Held.Complete) {
        if (Held.SurfaceId != 0) {
            glBindTexture(GL_TEXTURE_2D, Held.SurfaceId);
            gl.GenerateMipmap(GL_TEXTURE_2D);
        }
        Held.Complete = true;
    }
    return {Held.Id, Held.Width, Held.Height, Held.Key.Mirror, Held.SurfaceId};
}

bool LitBakeUnderWay() { return Waiting; }
