// Draws a preview frame: cameras of the wall and floor views, the pixel-snapped 2D grid, one
// repeating quad for all tiles, then borders and seam heat blended on top; sets every state it uses.
#include "app/preview/PreviewRenderer.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gl/EntryPoints.h"
#include "app/preview/DistantView.h"
#include "app/preview/MaterialBake.h"
#include "app/preview/PictureShading.h"
#include "app/preview/RepetitionHeat.h"
#include "app/preview/TextureSampling.h"
#include "math/Camera.h"

namespace {

// The multitexture entry points (GL 1.3) the difference view needs, and the
// blend equation it adds with; asked for each frame, as the context may be
// another one than last time. Null members where the context has none.
using TActiveTexture = void(GLAPIENTRY *)(GLenum texture);
using TMultiTexCoord2f = void(GLAPIENTRY *)(GLenum texture, GLfloat s, GLfloat t);
using TBlendEquation = void(GLAPIENTRY *)(GLenum mode);

struct TMultitexture {
    TActiveTexture Active = nullptr;
    TMultiTexCoord2f Coord = nullptr;
    TBlendEquation BlendEquation = nullptr;
};

TMultitexture Multitexture()
{
    return {reinterpret_cast<TActiveTexture>(GetGLProcAddress("glActiveTexture")),
            reinterpret_cast<TMultiTexCoord2f>(GetGLProcAddress("glMultiTexCoord2f")),
            reinterpret_cast<TBlendEquation>(GetGLProcAddress("glBlendEquation"))};
}

// Camera turns of the perspective views, in radians: the wall is seen
// turned 50 degrees to the right, the floor by looking 90 degrees up from
// straight down the -z axis, that is along the plane.
constexpr float WallYaw = -0.8726646f;
constexpr float FloorPitch = 1.5707964f;

// Projection and model-view of the wall and floor views, moved by the
// artist's camera offset; leaves the model-view matrix current.
void SetUpCamera(TTileMode Mode, const TCameraOffset &Offset, float ViewAspect)
{
    CCamera camera;
    if (Mode == tmTileWall) {
        camera.SetPosition(CVector(0.0f, 0.0f, 4.0f, 1.0f));
        camera.Yaw(WallYaw);
    } else {
        camera.SetPosition(CVector(0.0f, 0.0f, 1.0f, 1.0f));
        camera.Pitch(FloorPitch);
    }
    if (Offset.OrbitX != 0.0f || Offset.OrbitY != 0.0f)
        camera.Orbit(CVector(0.0f, 0.0f, 0.0f, 1.0f), Offset.OrbitY, Offset.OrbitX);
    if (Offset.Right != 0.0f || Offset.Up != 0.0f)
        camera.MoveLocal(CVector(Offset.Right, Offset.Up, 0.0f, 0.0f));
    if (Offset.Forward != 0.0f)
        camera.MoveForward(Offset.Forward);
    camera.SetAspect(ViewAspect);
    glLoadMatrixf(camera.Projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(camera.View.m);
}

// The 2D view: one unit of the grid is the texture's height in pixels, and
// the grid's origin sits on a whole pixel (see PreviewOrigin2D): on a half
// pixel nearest filtering would show every tile shifted by a texel.
void SetUp2D(const TPreviewState &State, uint32_t TextureHeight, int ClientWidth, int ClientHeight)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const TPixelPoint origin = PreviewOrigin2D(State, ClientWidth, ClientHeight);
    glTranslatef(2.0f * float(origin.X) / float(ClientWidth) - 1.0f,
                 1.0f - 2.0f * float(origin.Y) / float(ClientHeight), 0.0f);
    glScalef(2.0f * float(TextureHeight) / float(ClientWidth), 2.0f * float(TextureHeight) / float(ClientHeight),
             1.0f);
}

// The texture coordinate at grid position x (y: -y): tile (i, j) runs s
// from i to i + 1, and t from 1 at y = j to 0 at y = j + 1, the image's top
// row at the tile's upper edge. The offset shifts both by half a tile; the
// wrapping (repeat or mirrored repeat) does the rest.
float TexCoord(const TPreviewState &State, float GridPosition)
{
    return GridPosition + (State.Offset ? 0.5f : 0.0f);
}

// The rest of what the frame draws with: the whole client area, one 2D
// texture modulating a flat colour on the first unit, filled polygons and
// thin lines, and none of the tests, fog, lighting, clipping or other
// texture targets that a fixed-function context can have on. Whatever drew
// before in the context (the toolkit, a test, the other views) may have
// left any of it; setting it costs next to nothing.
void SetDrawingState(int ClientWidth, int ClientHeight)
{
    glViewport(0, 0, std::max(ClientWidth, 0), std::max(ClientHeight, 0));
    static constexpr GLenum off[] = {
        GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_CULL_FACE,
        GL_LIGHTING, GL_FOG, GL_COLOR_LOGIC_OP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
        // Texture targets that would take the 2D texture's place.
        GL_TEXTURE_1D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE,
        GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_LINE_STIPPLE, GL_POLYGON_STIPPLE,
        GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5,
    };
    for (const GLenum capability : off)
        glDisable(capability);
    glEnable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.0f);
    // The second texture unit is on only while the difference view draws.
    if (const TMultitexture multitexture = Multitexture(); multitexture.Active) {
        multitexture.Active(GL_TEXTURE1);
        glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        multitexture.Active(GL_TEXTURE0);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0.0f);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    EndPictureShading();
}

// Everything before the geometry: the clear, the matrices, the texture and
// its sampling. False when the frame is to stay black.
bool SetUpFrame(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth, int ClientHeight)
{
    SetDrawingState(ClientWidth, ClientHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Nothing to draw without a texture, and nothing to draw on without a
    // client area: the aspect ratios would divide by zero.
    if (Texture.Id == 0 || Texture.Width == 0 || Texture.Height == 0 || ClientWidth <= 0 || ClientHeight <= 0 ||
        !GLEntryPointsReady())
        return false;
    const float texAspect = float(Texture.Width) / float(Texture.Height);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    pglBindTexture(GL_TEXTURE_2D, Texture.Id);
    if (State.TileMode == tmTile2D)
        SetUp2D(State, Texture.Height, ClientWidth, ClientHeight);
    else
        SetUpCamera(State.TileMode, State.Camera, float(ClientWidth) / float(ClientHeight));

    SetSampling(State, true, PreviewAnisotropy(State));
    glScalef(State.Scale * texAspect, State.Scale, 1.0f);
    return true;
}

// The periods the quad's texture coordinates drop: a whole number of pairs
// (which neither repeat nor mirrored repeat can tell apart), so that they
// stay small, and precise, wherever the quad lies.
struct TQuadShift {
    float S, T;
};

TQuadShift QuadShift(const TGridPart &e)
{
    return {2.0f * std::floor(0.5f * std::floor(e.X0)), 2.0f * std::floor(0.5f * std::floor(-e.Y1))};
}

// The quad with its texture coordinates, less its QuadShift; with Second,
// the same coordinates for the second texture unit too.
void DrawExtentQuad(const TPreviewState &State, const TGridPart &e, TMultiTexCoord2f Second = nullptr)
{
    if (e.Empty())
        return;
    const auto [shiftS, shiftT] = QuadShift(e);
    const auto corner = [&](float x, float y) {
        const float s = TexCoord(State, x) - shiftS, t = TexCoord(State, -y) - shiftT;
        glTexCoord2f(s, t);
        if (Second)
            Second(GL_TEXTURE1, s, t);
        glVertex2f(x, y);
    };
    glBegin(GL_QUADS);
    corner(e.X0, e.Y0);
    corner(e.X1, e.Y0);
    corner(e.X1, e.Y1);
    corner(e.X0, e.Y1);
    glEnd();
}

// The difference view, in two passes of the grid's quad: unit 0 samples the
// texture and hands it on unchanged, unit 1 samples the previous version and
// its combiner gives 4 x (first - second), clamped to 0..1: the texture minus
// the previous version, then, added by blending, the previous version minus
// the texture. At every texel one of the two is 0, so the sum is four times
// the absolute difference, exact in 8 bits. False, with nothing drawn, when
// the frame shows no difference or the context lacks multitexturing.
bool DrawDifference(const TPreviewState &State, const TPreviewTexture &Texture, const TGridPart &Extent)
{
    if (!State.Difference || Texture.DifferenceId == 0)
        return false;
    const TMultitexture multitexture = Multitexture();
    if (!multitexture.Active || !multitexture.Coord || !multitexture.BlendEquation)
        return false;
    SetSrgbDecoding(false);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    multitexture.Active(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    pglBindTexture(GL_TEXTURE_2D, Texture.DifferenceId);
    SetSampling(State, true, PreviewAnisotropy(State));
    SetSrgbDecoding(false);
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4.0f);
    // Opaque, whatever either texture's alpha.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
    for (int pass = 0; pass < 2; ++pass) {
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, pass == 0 ? GL_PREVIOUS : GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, pass == 0 ? GL_TEXTURE : GL_PREVIOUS);
        if (pass == 1) {
            glEnable(GL_BLEND);
            multitexture.BlendEquation(GL_FUNC_ADD);
            glBlendFunc(GL_ONE, GL_ONE);
        }
        DrawExtentQuad(State, Extent, multitexture.Coord);
    }
    glDisable(GL_BLEND);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    multitexture.Active(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return true;
}

void BeginTint(float Red, float Green, float Blue, float Alpha, bool Textured)
{
    if (Textured)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(Red, Green, Blue, Alpha);
}

void EndTint()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

// The heat overlay: red, as opaque as the heat texture's alpha, over the
// same coordinates as the texture.
void DrawHeat(const TPreviewState &State, const TPreviewTexture &Texture, const TGridPart &Extent)
{
    if (!State.Heat || Texture.HeatId == 0)
        return;
    pglBindTexture(GL_TEXTURE_2D, Texture.HeatId);
    SetSampling(State, false, PreviewAnisotropy(State));
    BeginTint(1.0f, 0.0f, 0.0f, 1.0f, true);
    DrawExtentQuad(State, Extent);
    EndTint();
    pglBindTexture(GL_TEXTURE_2D, Texture.Id);
}

// The repetition heat: the regions that stand out, tinted blue.
void DrawRepetitionHeat(const TPreviewState &State, const TPreviewTexture &Texture, const TGridPart &Extent)
{
    if (!State.RepetitionHeat || Texture.RepetitionHeatId == 0)
        return;
    pglBindTexture(GL_TEXTURE_2D, Texture.RepetitionHeatId);
    SetSampling(State, false, PreviewAnisotropy(State));
    BeginTint(RepetitionHeatRed, RepetitionHeatGreen, RepetitionHeatBlue, 0.75f, true);
    DrawExtentQuad(State, Extent);
    EndTint();
    pglBindTexture(GL_TEXTURE_2D, Texture.Id);
}

void PixelQuad(int Left, int Top, int Right, int Bottom)
{
    glVertex2i(Left, Top);
    glVertex2i(Right, Top);
    glVertex2i(Right, Bottom);
    glVertex2i(Left, Bottom);
}

// 2D borders in whole pixels, those in sight (see BorderRects2D).
void DrawBorders2D(const TPreviewState &State, const TPreviewTexture &Texture, const TPreviewExtent &e,
                   int ClientWidth, int ClientHeight)
{
    const std::vector<TPixelRect> rects = BorderRects2D(State, Texture.Width, Texture.Height, e, ClientWidth,
                                                        ClientHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, double(ClientWidth), double(ClientHeight), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    BeginTint(BorderRed, BorderGreen, BorderBlue, BorderAlpha, false);
    glBegin(GL_QUADS);
    for (const TPixelRect &r : rects)
        PixelQuad(r.Left, r.Top, r.Right, r.Bottom);
    glEnd();
    EndTint();
}

// Wall and floor borders: lines along the tile edges in the grid's plane.
void DrawBordersInPerspective(const TPreviewExtent &e)
{
    BeginTint(BorderRed, BorderGreen, BorderBlue, BorderAlpha, false);
    glBegin(GL_LINES);
    for (int k = e.X0; k <= e.X1; ++k) {
        glVertex2f(float(k), float(e.Y0));
        glVertex2f(float(k), float(e.Y1));
    }
    for (int j = e.Y0; j <= e.Y1; ++j) {
        glVertex2f(float(e.X0), float(j));
        glVertex2f(float(e.X1), float(j));
    }
    glEnd();
    EndTint();
}

void DrawOverlays(const TPreviewState &State, const TPreviewTexture &Texture, const TPreviewExtent &Extent,
                  const TGridPart &Quad, int ClientWidth, int ClientHeight)
{
    DrawHeat(State, Texture, Quad);
    DrawRepetitionHeat(State, Texture, Quad);
    if (!State.Borders)
        return;
    if (State.TileMode == tmTile2D)
        DrawBorders2D(State, Texture, Extent, ClientWidth, ClientHeight);
    else
        DrawBordersInPerspective(Extent);
}

// The tiles, lit or not, with the alpha display and exposure. A 2D frame
// whose lit colour is baked draws the bake unlit in the albedo's place,
// through the same path as any picture; a perspective one draws the bake's
// colour in the albedo's place and adds the highlight of its surface.
void DrawPicture(const TPreviewState &State, const TPreviewTexture &Texture, const TLitBake &Bake,
                 const TGridPart &Quad)
{
    TPreviewState state = State;
    TShadedTexture shaded{Texture.Width, Texture.Height, Texture.HasAlpha, Texture.Cutout, Texture.Material};
    if (Bake.Id != 0) {
        // The bake holds the mirrored tiles itself, two periods each way.
        state.Lit = Bake.SurfaceId != 0;
        state.Mirror = false;
        TMaterialTextures surface;
        surface.SurfaceId = Bake.SurfaceId;
        surface.SurfaceMirrored = Bake.Mirrored;
        shaded = {Bake.Width, Bake.Height, Texture.HasAlpha, Texture.Cutout, surface};
        pglBindTexture(GL_TEXTURE_2D, Bake.Id);
        SetSampling(state, true, PreviewAnisotropy(state));
        if (Bake.Mirrored) {
            glMatrixMode(GL_TEXTURE);
            glScalef(0.5f, 0.5f, 1.0f);
            glMatrixMode(GL_MODELVIEW);
        }
    }
    const bool program = BeginPictureShading(state, shaded);
    if (program && MaterialLit(state) && !Quad.Empty())
        SetMaterialQuadShift(QuadShift(Quad).S, QuadShift(Quad).T);
    DrawExtentQuad(State, Quad);
    if (program)
        EndPictureShading();
    if (Bake.Id != 0) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        pglBindTexture(GL_TEXTURE_2D, Texture.Id);
    }
}

} // namespace

void RenderPreview(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth, int ClientHeight)
{
    TLitBake bake;
    if (ClientWidth > 0 && ClientHeight > 0 && GLEntryPointsReady()) {
        // The bake draws with the frame's state; the frame sets up its own after it.
        SetDrawingState(ClientWidth, ClientHeight);
        bake = LitBakeFor(State, {Texture.Id, Texture.Width, Texture.Height, Texture.HasAlpha, Texture.Revision},
                          Texture.Material);
    }
    if (!SetUpFrame(State, Texture, ClientWidth, ClientHeight))
        return;
    const TPreviewExtent extent = PreviewExtent(State);
    const TGridPart quad = GridInSight(State, Texture.Width, Texture.Height, extent, ClientWidth, ClientHeight);
    // The difference is of the stored values: no alpha display, no exposure.
    if (!DrawDifference(State, Texture, quad))
        DrawPicture(State, Texture, bake, quad);
    DrawOverlays(State, Texture, extent, quad, ClientWidth, ClientHeight);
}

namespace {

// One stretch of a tile along one axis whose texture coordinates stay
// within one period of the texture: from grid position G0 to G1, with the
// coordinates C0 to C1 inside [0, 1], already flipped where mirrored.
struct TPiece {
    float G0, G1, C0, C1;
};

// The pieces of the tile from Grid to Grid + 1 on an axis whose texture
// coordinate is Sign x grid + offset.
std::vector<TPiece> TilePieces(const TPreviewState &State, int Grid, float Sign)
{
    const float offset = State.Offset ? 0.5f : 0.0f;
    std::vector<float> cuts = {float(Grid), float(Grid + 1)};
    // Where the coordinate crosses a whole number inside the tile.
    if (State.Offset)
        cuts.insert(cuts.begin() + 1, float(Grid) + 0.5f);
    std::vector<TPiece> pieces;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const float c0 = Sign * cuts[i] + offset, c1 = Sign * cuts[i + 1] + offset;
        const float period = std::floor(0.5f * (c0 + c1));
        float a = c0 - period, b = c1 - period;
        if (State.Mirror && std::fmod(std::fabs(period), 2.0f) == 1.0f) {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        pieces.push_back({cuts[i], cuts[i + 1], a, b});
    }
    return pieces;
}

} // namespace

// Each tile is drawn on its own, cut where its coordinates cross from one
// copy of the texture to the next, with the roll and the mirroring worked
// out here instead of by the texture's wrapping.
void RenderPreviewPerTile(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth,
                          int ClientHeight)
{
    if (!SetUpFrame(State, Texture, ClientWidth, ClientHeight))
        return;
    const TPreviewExtent extent = PreviewExtent(State);
    const bool shaded = BeginPictureShading(
        State, {Texture.Width, Texture.Height, Texture.HasAlpha, Texture.Cutout, Texture.Material});
    glBegin(GL_QUADS);
    for (int r = extent.Y0; r < extent.Y1; ++r)
        for (const TPiece &y : TilePieces(State, r, -1.0f))
            for (int c = extent.X0; c < extent.X1; ++c)
                for (const TPiece &x : TilePieces(State, c, 1.0f)) {
                    glTexCoord2f(x.C0, y.C0);
                    glVertex2f(x.G0, y.G0);
                    glTexCoord2f(x.C1, y.C0);
                    glVertex2f(x.G1, y.G0);
                    glTexCoord2f(x.C1, y.C1);
                    glVertex2f(x.G1, y.G1);
                    glTexCoord2f(x.C0, y.C1);
                    glVertex2f(x.G0, y.G1);
                }
    glEnd();
    if (shaded)
        EndPictureShading();
    const TGridPart quad = GridInSight(State, Texture.Width, Texture.Height, extent, ClientWidth, ClientHeight);
    DrawOverlays(State, Texture, extent, quad, ClientWidth, ClientHeight);
}
