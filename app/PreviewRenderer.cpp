#include "app/PreviewRenderer.h"

#include <GL/gl.h>

#include "gl/EntryPoints.h"
#include "math/Camera.h"

namespace {

// Camera turns of the perspective views, in radians: the wall is seen
// turned 50 degrees to the right, the floor by looking 90 degrees up from
// straight down the -z axis, that is along the plane.
constexpr float WallYaw = -0.8726646f;
constexpr float FloorPitch = 1.5707964f;

// Projection and model-view of the wall and floor views; leaves the
// model-view matrix current.
void SetUpCamera(TTileMode Mode, float ViewAspect)
{
    CCamera camera;
    if (Mode == tmTileWall) {
        camera.SetPosition(CVector(0.0f, 0.0f, 4.0f, 1.0f));
        camera.Yaw(WallYaw);
    } else {
        camera.SetPosition(CVector(0.0f, 0.0f, 1.0f, 1.0f));
        camera.Pitch(FloorPitch);
    }
    camera.SetAspect(ViewAspect);
    glLoadMatrixf(camera.Projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(camera.View.m);
}

// The 2D view: one unit of the grid is the texture's height in pixels. An
// odd client dimension would put the centred grid on half pixels, where
// nearest filtering shows every tile shifted by a texel; the grid moves
// half a pixel to the left and up instead, so its corner is at (width / 2,
// height / 2) counted in whole pixels from the top left.
void SetUp2D(uint32_t TextureHeight, int ClientWidth, int ClientHeight)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float snapX = (ClientWidth % 2) ? -1.0f / float(ClientWidth) : 0.0f;
    const float snapY = (ClientHeight % 2) ? 1.0f / float(ClientHeight) : 0.0f;
    glTranslatef(snapX, snapY, 0.0f);
    const float viewAspect = float(ClientWidth) / float(ClientHeight);
    const float sy = 2.0f * (float(TextureHeight) / float(ClientHeight));
    const float sx = sy / viewAspect;
    glScalef(sx, sy, 1.0f);
}

// Everything before the geometry: the clear, the matrices, the texture and
// its sampling. False when the frame is to stay black.
bool SetUpFrame(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth, int ClientHeight)
{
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
    glEnable(GL_TEXTURE_2D);
    pglBindTexture(GL_TEXTURE_2D, Texture.Id);
    if (State.TileMode == tmTile2D)
        SetUp2D(Texture.Height, ClientWidth, ClientHeight);
    else
        SetUpCamera(State.TileMode, float(ClientWidth) / float(ClientHeight));

    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, State.Bilinear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    State.Bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    // The whole grid is one quad whose texture coordinates run over all its
    // tiles.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The 2D view neither sets nor resets the anisotropy.
    if (State.TileMode != tmTile2D) {
        GLfloat maxAnisotropy = 0.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy);
    }

    glScalef(State.Scale * texAspect, State.Scale, 1.0f);
    return true;
}

} // namespace

TPreviewGrid PreviewGrid(const TPreviewState &State)
{
    TPreviewGrid grid{2, 2};
    if (State.TileMode == tmTileWall)
        grid.Columns = 20;
    if (State.TileMode == tmTileFloor)
        grid.Rows = 20;
    grid.Columns += State.ExtraTiles;
    grid.Rows += State.ExtraTiles;
    return grid;
}

void RenderPreview(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth, int ClientHeight)
{
    if (!SetUpFrame(State, Texture, ClientWidth, ClientHeight))
        return;
    const TPreviewGrid grid = PreviewGrid(State);
    const float c = float(grid.Columns), r = float(grid.Rows);
    // Tile (i, j) runs s from 0 at x = i to 1 at x = i + 1, and t from 1 at
    // y = j to 0 at y = j + 1 (the image's top row at the tile's upper edge).
    // Repeat wrapping makes that s = x and t = -y over the whole grid.
    glBegin(GL_QUADS);
    glTexCoord2f(-c, r);
    glVertex2f(-c, -r);
    glTexCoord2f(c, r);
    glVertex2f(c, -r);
    glTexCoord2f(c, -r);
    glVertex2f(c, r);
    glTexCoord2f(-c, -r);
    glVertex2f(-c, r);
    glEnd();
}

void RenderPreviewPerTile(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth,
                          int ClientHeight)
{
    if (!SetUpFrame(State, Texture, ClientWidth, ClientHeight))
        return;
    const TPreviewGrid grid = PreviewGrid(State);
    glBegin(GL_QUADS);
    for (int r = -grid.Rows; r < grid.Rows; ++r) {
        for (int c = -grid.Columns; c < grid.Columns; ++c) {
            glTexCoord2f(0.0f, 1.0f);
            glVertex2f(float(c), float(r));
            glTexCoord2f(1.0f, 1.0f);
            glVertex2f(float(c + 1), float(r));
            glTexCoord2f(1.0f, 0.0f);
            glVertex2f(float(c + 1), float(r + 1));
            glTexCoord2f(0.0f, 0.0f);
            glVertex2f(float(c), float(r + 1));
        }
    }
    glEnd();
}
