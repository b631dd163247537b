// Pixel tests of the preview renderer: each texel covers exactly its pixels in 2D, the one-quad grid
// matches the tile-by-tile one, and offset, mirror, tiling and borders match a model of the view.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "MainFixture.h"
#include "app/preview/PreviewRenderer.h"
#include "app/preview/SeamHeat.h"
#include "toolkit/Bitmap.h"
#include "support/Framebuffer.h"
#include "support/GLContextTest.h"
#include "support/Texels.h"
#include "texture/Texture.h"

namespace {

using TTexel = std::function<uint32_t(int u, int v)>;

// A different colour for every texel of up to 256 columns and 4 rows, none
// of them black.
uint32_t StripTexel(int u, int v) { return (uint32_t(u) << 16) | (uint32_t(40 + 60 * v) << 8) | uint32_t(255 - u); }

struct TTextureCase {
    const char *Name;
    int Width, Height; // 0: the placeholder
};

// A texture made in the current context for one test.
struct TTestTexture {
    CTexture Texture;
    TTexel Texel = PlaceholderRgb;
    int Width = 32, Height = 32;

    TTestTexture(const TTextureCase &c, const TTexel &texel)
    {
        if (c.Width == 0) {
            TBitmap placeholder;
            DrawPlaceholder(placeholder);
            Texture.UploadBitmap(&placeholder, -1);
            return;
        }
        Texel = texel;
        Width = c.Width;
        Height = c.Height;
        std::vector<uint8_t> rgb(size_t(Width) * size_t(Height) * 3);
        for (int v = 0; v < Height; ++v)
            for (int u = 0; u < Width; ++u) {
                const uint32_t colour = texel(u, v);
                uint8_t *p = &rgb[(size_t(v) * size_t(Width) + size_t(u)) * 3];
                p[0] = uint8_t(colour >> 16);
                p[1] = uint8_t(colour >> 8);
                p[2] = uint8_t(colour);
            }
        Texture.UploadPixels(uint32_t(Width), uint32_t(Height), false, true, rgb.data());
    }
    ~TTestTexture() { Texture.Release(); }

    TPreviewTexture Preview() const { return {Texture.GetId(), Texture.GetWidth(), Texture.GetHeight()}; }
};

class PreviewRendererTest : public GLContextTest {
protected:
    // Draws into a framebuffer of exactly the client size and reads it back.
    TTestImage Draw(const std::function<void()> &render, int width, int height)
    {
        TFramebuffer framebuffer;
        EXPECT_TRUE(framebuffer.Create(width, height)) << "no framebuffer of " << width << " x " << height;
        glViewport(0, 0, width, height);
        render();
        glFinish();
        return ReadFramebuffer(0, 0, width, height);
    }
};

// ---------------------------------------------------------------------------
// 2D at whole scales: every texel of every tile on its own square of pixels

struct TClientSize {
    int Width, Height;
};

using TExactCase = std::tuple<TClientSize, int, TTextureCase>;

class PreviewExactTest : public PreviewRendererTest, public testing::WithParamInterface<TExactCase> {};

// The block of 4 by 4 tiles has its top left corner at (width / 2 - 2 tile
// widths, height / 2 - 2 tile heights), counted in whole pixels; texel (u,
// v) of each tile covers the scale x scale pixels from (u, v) x scale on.
// The whole frame is compared, so the first and last rows and columns of
// the block are too: a grid on half pixels loses one of them to the other
// side.
TEST_P(PreviewExactTest, EveryTexelCoversItsOwnPixels)
{
    const auto &[size, scale, textureCase] = GetParam();
    const TTestTexture texture(textureCase, textureCase.Width == 1 ? [](int, int) { return 0x3080E0u; }
                                                                   : TTexel(StripTexel));
    ASSERT_NE(texture.Texture.GetId(), 0u);
    TPreviewState state;
    state.Scale = float(scale);

    const int tileWidth = texture.Width * scale, tileHeight = texture.Height * scale;
    const int left = size.Width / 2 - 2 * tileWidth, top = size.Height / 2 - 2 * tileHeight;
    TTestImage expected(size.Width, size.Height, 0x000000);
    for (int y = 0; y < size.Height; ++y)
        for (int x = 0; x < size.Width; ++x) {
            const int dx = x - left, dy = y - top;
            if (dx >= 0 && dy >= 0 && dx < 4 * tileWidth && dy < 4 * tileHeight)
                expected.SetRgb(x, y, texture.Texel(dx % tileWidth / scale, dy % tileHeight / scale));
        }
    const TTestImage frame = Draw([&] { RenderPreview(state, texture.Preview(), size.Width, size.Height); },
                                  size.Width, size.Height);
    EXPECT_TRUE(ImagesMatch(testing::UnitTest::GetInstance()->current_test_info()->name(), expected, frame));
}

INSTANTIATE_TEST_SUITE_P(
    ClientSizes, PreviewExactTest,
    testing::Combine(testing::Values(TClientSize{530, 435}, TClientSize{531, 435}, TClientSize{1280, 1005},
                                     TClientSize{1279, 1004}, TClientSize{1920, 1080}),
                     testing::Values(1, 2, 8),
                     testing::Values(TTextureCase{"Texel", 1, 1}, TTextureCase{"Texture2x4", 2, 4},
                                     TTextureCase{"Strip256x4", 256, 4}, TTextureCase{"Placeholder", 0, 0})),
    [](const testing::TestParamInfo<TExactCase> &info) {
        const TClientSize size = std::get<0>(info.param);
        return std::to_string(size.Width) + "x" + std::to_string(size.Height) + "_Scale" +
               std::to_string(std::get<1>(info.param)) + "_" + std::get<2>(info.param).Name;
    });

// ---------------------------------------------------------------------------
// The one-quad grid against the tile-by-tile grid

struct TSameCase {
    const char *Name;
    TTileMode Mode;
    float Scale;
    int ExtraTiles;
    bool Bilinear;
    bool Offset = false;
    bool Mirror = false;
    bool AcrossOff = false;
    bool DownOff = false;
};

void PrintTo(const TSameCase &c, std::ostream *os) { *os << c.Name; }

class PreviewSamePictureTest : public PreviewRendererTest, public testing::WithParamInterface<TSameCase> {};

TEST_P(PreviewSamePictureTest, OneQuadDrawsWhatTheTilesDraw)
{
    const TSameCase &c = GetParam();
    constexpr int width = 1280, height = 1005;
    const TTestTexture texture(TTextureCase{"Blocks", 64, 32}, BlockTexel);
    TPreviewState state;
    state.TileMode = c.Mode;
    state.Scale = c.Scale;
    state.ExtraTiles = c.ExtraTiles;
    state.Bilinear = c.Bilinear;
    state.Offset = c.Offset;
    state.Mirror = c.Mirror;
    state.TileAcross = !c.AcrossOff;
    state.TileDown = !c.DownOff;
    const TTestImage tiles =
        Draw([&] { RenderPreviewPerTile(state, texture.Preview(), width, height); }, width, height);
    const TTestImage quad = Draw([&] { RenderPreview(state, texture.Preview(), width, height); }, width, height);
    size_t covered = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            covered += tiles.Rgb(x, y) != 0;
    EXPECT_GT(covered, size_t(width) * height / 8) << "the grid hardly shows: the comparison proves little";
    const size_t differing = DifferingPixels(tiles.Rgba.data(), quad.Rgba.data(), size_t(width) * height,
                                             GridColourTolerance);
    if (double(differing) > GridEdgeRoundingShare * width * height) {
        EXPECT_TRUE(ImagesMatch(std::string("same_") + c.Name, tiles, quad, GridColourTolerance))
            << differing << " pixels differ";
    }
    RecordProperty("differing_pixels", int(differing));
}

INSTANTIATE_TEST_SUITE_P(Views, PreviewSamePictureTest,
                         testing::Values(TSameCase{"FlatMoreTiles", tmTile2D, 2.0f, 3, false},
                                         TSameCase{"FlatSmallBilinearMoreTiles", tmTile2D, 0.25f, 30, true},
                                         TSameCase{"Wall", tmTileWall, 1.0f, 0, false},
                                         TSameCase{"WallBilinearMoreTiles", tmTileWall, 2.0f, 10, true},
                                         TSameCase{"Floor", tmTileFloor, 1.0f, 0, false},
                                         TSameCase{"FloorBilinearMoreTiles", tmTileFloor, 0.5f, 10, true},
                                         TSameCase{"WallOffset", tmTileWall, 1.0f, 0, false, true},
                                         TSameCase{"WallOneRow", tmTileWall, 1.0f, 0, false, false, false, true},
                                         TSameCase{"FloorOffset", tmTileFloor, 1.0f, 0, false, true},
                                         TSameCase{"FloorOneRow", tmTileFloor, 1.0f, 0, false, false, false,
                                                   false, true},
                                         TSameCase{"FloorOneColumn", tmTileFloor, 1.0f, 0, false, false, false,
                                                   true}),
                         [](const testing::TestParamInfo<TSameCase> &info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Offset, mirror, tiling per axis, pan and borders in 2D, against a model of
// which texel every pixel shows

struct TToolCase {
    const char *Name;
    bool Offset = false;
    bool Mirror = false;
    bool Across = true;
    bool Down = true;
    bool Borders = false;
    float PanX = 0.0f, PanY = 0.0f;
    int ExtraTiles = 0;
};

void PrintTo(const TToolCase &c, std::ostream *os) { *os << c.Name; }

// The texel a texture coordinate (in texels) falls on, wrapped.
int WrapTexel(double coordinate, int size, bool mirror)
{
    const long long index = (long long)std::floor(coordinate);
    if (!mirror)
        return int(((index % size) + size) % size);
    const long long m = ((index % (2 * size)) + 2 * size) % (2 * size);
    return int(m < size ? m : 2 * size - 1 - m);
}

uint32_t Blend(uint32_t under, float red, float green, float blue, float alpha)
{
    auto channel = [&](int shift, float over) {
        const float value = float((under >> shift) & 0xFF) * (1.0f - alpha) + 255.0f * over * alpha;
        return uint32_t(std::lround(value)) << shift;
    };
    return channel(16, red) | channel(8, green) | channel(0, blue);
}

// What the 2D view shows at a whole scale: the tile block from the extent,
// its corner at the origin, each pixel the texel its middle falls on, and
// the border pixels tinted.
TTestImage Model2D(const TPreviewState &state, const TTestTexture &texture, int width, int height)
{
    const int scale = int(state.Scale);
    const int tw = texture.Width * scale, th = texture.Height * scale;
    const TPreviewExtent e = PreviewExtent(state);
    const TPixelPoint o = PreviewOrigin2D(state, width, height);
    const int left = o.X + e.X0 * tw, right = o.X + e.X1 * tw; // exclusive
    const int top = o.Y - e.Y1 * th, bottom = o.Y - e.Y0 * th;
    const double shift = state.Offset ? 0.5 : 0.0;
    TTestImage image(width, height, 0x000000);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (x >= left && x < right && y >= top && y < bottom) {
                const double s = (x - o.X + 0.5) / tw + shift, t = (y - o.Y + 0.5) / th + shift;
                image.SetRgb(x, y,
                             texture.Texel(WrapTexel(s * texture.Width, texture.Width, state.Mirror),
                                           WrapTexel(t * texture.Height, texture.Height, state.Mirror)));
            }
            if (!state.Borders || x < left || x > right || y < top || y > bottom)
                continue;
            if ((x - left) % tw == 0 || (y - top) % th == 0)
                image.SetRgb(x, y, Blend(image.Rgb(x, y), BorderRed, BorderGreen, BorderBlue, BorderAlpha));
        }
    return image;
}

using TToolParam = std::tuple<TToolCase, int>;

class PreviewToolsTest : public PreviewRendererTest, public testing::WithParamInterface<TToolParam> {};

TEST_P(PreviewToolsTest, EveryPixelShowsTheModelsTexel)
{
    const auto &[c, scale] = GetParam();
    constexpr int width = 531, height = 435;
    // Even sizes: half a tile is a whole number of texels.
    const TTestTexture texture(TTextureCase{"Strip8x4", 8, 4}, StripTexel);
    TPreviewState state;
    state.Scale = float(scale);
    state.Offset = c.Offset;
    state.Mirror = c.Mirror;
    state.TileAcross = c.Across;
    state.TileDown = c.Down;
    state.Borders = c.Borders;
    state.PanX = c.PanX;
    state.PanY = c.PanY;
    state.ExtraTiles = c.ExtraTiles;
    const TTestImage frame =
        Draw([&] { RenderPreview(state, texture.Preview(), width, height); }, width, height);
    // Blending rounds either way by one level.
    EXPECT_TRUE(ImagesMatch(std::string("tools_") + c.Name + "_x" + std::to_string(scale),
                            Model2D(state, texture, width, height), frame, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Tools2D, PreviewToolsTest,
    testing::Combine(testing::Values(TToolCase{"Offset", true}, TToolCase{"Mirror", false, true},
                                     TToolCase{"MirrorOffset", true, true},
                                     TToolCase{"OneColumn", false, false, false, true},
                                     TToolCase{"OneRow", false, false, true, false},
                                     TToolCase{"OneTile", true, false, false, false},
                                     TToolCase{"Borders", false, false, true, true, true},
                                     TToolCase{"BordersOneTileMirror", false, true, false, false, true},
                                     TToolCase{"PannedBordersOffset", true, false, true, true, true, 37.0f, -13.0f},
                                     TToolCase{"PannedHalfPixels", false, false, true, true, false, 2.5f, -0.5f},
                                     // Grids larger than the client area, cut to it: every edge off
                                     // screen, then some edges in sight (left at scale 1, top at 2).
                                     TToolCase{"ManyRingsMirrorOffset", true, true, true, true, true, 0.0f, 0.0f,
                                               100},
                                     TToolCase{"ManyRingsEdgesInSight", true, true, true, true, true, 100.0f,
                                               60.0f, 30}),
                     testing::Values(1, 2)),
    [](const testing::TestParamInfo<TToolParam> &info) {
        return std::string(std::get<0>(info.param).Name) + "_Scale" + std::to_string(std::get<1>(info.param));
    });

// In the perspective views the tools change the picture: the offset moves
// the texture's edges into the tiles' middles, the mirror flips every other
// tile, an axis turned off leaves one strip, the borders add lines.
TEST_F(PreviewRendererTest, EveryToolChangesTheWallAndTheFloor)
{
    constexpr int width = 640, height = 480;
    const TTestTexture texture(TTextureCase{"Blocks", 64, 32}, BlockTexel);
    for (const TTileMode mode : {tmTileWall, tmTileFloor}) {
        TPreviewState plain;
        plain.TileMode = mode;
        const TTestImage base = Draw([&] { RenderPreview(plain, texture.Preview(), width, height); }, width, height);
        const std::pair<const char *, std::function<void(TPreviewState &)>> tools[] = {
            {"offset", [](TPreviewState &s) { s.Offset = true; }},
            {"mirror", [](TPreviewState &s) { s.Mirror = true; }},
            {"across off", [](TPreviewState &s) { s.TileAcross = false; }},
            {"down off", [](TPreviewState &s) { s.TileDown = false; }},
            {"borders", [](TPreviewState &s) { s.Borders = true; }},
            {"camera", [](TPreviewState &s) { s.Camera.Forward = 0.5f; }},
        };
        for (const auto &[name, apply] : tools) {
            SCOPED_TRACE(std::string(mode == tmTileWall ? "wall, " : "floor, ") + name);
            TPreviewState state = plain;
            apply(state);
            const TTestImage frame =
                Draw([&] { RenderPreview(state, texture.Preview(), width, height); }, width, height);
            EXPECT_GT(DifferingPixels(base.Rgba.data(), frame.Rgba.data(), size_t(width) * height, 0),
                      size_t(width) * height / 200);
        }
    }
}

// Mirrored tiles are mirror images about every tile border, so a view that
// looks straight along one of them shows a symmetric picture: the floor
// left to right about its middle column (the near tiles each side mirrored),
// the wall top to bottom about its middle row. Unmirrored, neither is. The
// views' cameras are not placed to the pixel on those axes, so the
// mirrored picture is held to a small fraction of the plain one's
// asymmetry rather than to none.
TEST_F(PreviewRendererTest, MirroredTilesMakeTheWallAndFloorSymmetric)
{
    constexpr int width = 640, height = 480;
    const TTestTexture texture(TTextureCase{"Blocks", 64, 32}, BlockTexel);
    auto asymmetry = [](const TTestImage &image, bool leftRight) {
        size_t differing = 0;
        const int y0 = 0, x1 = image.Width;
        for (int y = y0; y < image.Height; ++y)
            for (int x = 0; x < x1; ++x) {
                const uint32_t a = image.Rgb(x, y);
                const uint32_t b = leftRight ? image.Rgb(image.Width - 1 - x, y) : image.Rgb(x, image.Height - 1 - y);
                for (int shift : {0, 8, 16})
                    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > GridColourTolerance) {
                        ++differing;
                        break;
                    }
            }
        return double(differing) / (double(x1) * (image.Height - y0));
    };
    for (const TTileMode mode : {tmTileFloor, tmTileWall}) {
        SCOPED_TRACE(mode == tmTileFloor ? "floor" : "wall");
        TPreviewState state;
        state.TileMode = mode;
        const bool leftRight = mode == tmTileFloor;
        const TTestImage plain = Draw([&] { RenderPreview(state, texture.Preview(), width, height); }, width, height);
        state.Mirror = true;
        const TTestImage mirrored =
            Draw([&] { RenderPreview(state, texture.Preview(), width, height); }, width, height);
        EXPECT_GT(asymmetry(plain, leftRight), 0.05) << "the plain view is symmetric already: the test proves little";
        EXPECT_LT(asymmetry(mirrored, leftRight), asymmetry(plain, leftRight) / 3);
    }
}

// ---------------------------------------------------------------------------
// A frame is a function of what it shows: whatever another view, an upload
// or any other drawing in the same context left behind, the frame sets what
// it draws with and comes out as it does from GL's defaults.

// One piece of state left in the context, on the textures the frame uses
// or on the context itself.
struct TLeftover {
    const char *Name;
    std::function<void(const std::vector<GLuint> &Textures)> Leave;
};

// Calls Set with each texture bound.
void OnTextures(const std::vector<GLuint> &Textures, const std::function<void()> &Set)
{
    for (const GLuint id : Textures) {
        glBindTexture(GL_TEXTURE_2D, id);
        Set();
    }
}

GLfloat LargestAnisotropy()
{
    GLfloat largest = 1;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    return largest;
}

const TLeftover Leftovers[] = {
    {"anisotropy",
     [](const std::vector<GLuint> &t) {
         OnTextures(t, [] { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, LargestAnisotropy()); });
     }},
    {"linear_filters",
     [](const std::vector<GLuint> &t) {
         OnTextures(t, [] {
             glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
             glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
         });
     }},
    {"clamped_wrapping",
     [](const std::vector<GLuint> &t) {
         OnTextures(t, [] {
             glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
             glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
         });
     }},
    {"level_bias", [](const std::vector<GLuint> &t) {
         OnTextures(t, [] { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, 2.0f); });
     }},
    {"base_level", [](const std::vector<GLuint> &t) {
         OnTextures(t, [] {
             glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1);
             glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, 1.0f);
         });
     }},
    {"texture_env_add", [](const std::vector<GLuint> &) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); }},
    {"unit_level_bias",
     [](const std::vector<GLuint> &) { glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 2.0f); }},
    {"blending",
     [](const std::vector<GLuint> &) {
         glEnable(GL_BLEND);
         glBlendFunc(GL_ZERO, GL_ONE);
     }},
    {"depth_test",
     [](const std::vector<GLuint> &) {
         glEnable(GL_DEPTH_TEST);
         glDepthFunc(GL_NEVER);
     }},
    {"stencil_test",
     [](const std::vector<GLuint> &) {
         glEnable(GL_STENCIL_TEST);
         glStencilFunc(GL_NEVER, 0, 0xFF);
     }},
    {"alpha_test",
     [](const std::vector<GLuint> &) {
         glEnable(GL_ALPHA_TEST);
         glAlphaFunc(GL_NEVER, 0.0f);
     }},
    {"face_culling",
     [](const std::vector<GLuint> &) {
         glEnable(GL_CULL_FACE);
         glCullFace(GL_FRONT_AND_BACK);
     }},
    {"scissor",
     [](const std::vector<GLuint> &) {
         glEnable(GL_SCISSOR_TEST);
         glScissor(0, 0, 16, 16);
     }},
    {"lighting", [](const std::vector<GLuint> &) { glEnable(GL_LIGHTING); }},
    {"fog",
     [](const std::vector<GLuint> &) {
         const GLfloat white[4] = {1, 1, 1, 1};
         glEnable(GL_FOG);
         glFogfv(GL_FOG_COLOR, white);
     }},
    {"logic_op",
     [](const std::vector<GLuint> &) {
         glEnable(GL_COLOR_LOGIC_OP);
         glLogicOp(GL_INVERT);
     }},
    {"clip_plane",
     [](const std::vector<GLuint> &) {
         const GLdouble nothing[4] = {0, 0, 0, -1};
         glClipPlane(GL_CLIP_PLANE0, nothing);
         glEnable(GL_CLIP_PLANE0);
     }},
    {"texture_coordinate_generation",
     [](const std::vector<GLuint> &) {
         glEnable(GL_TEXTURE_GEN_S);
         glEnable(GL_TEXTURE_GEN_T);
     }},
    {"texture_matrix_current",
     [](const std::vector<GLuint> &) {
         glMatrixMode(GL_TEXTURE);
         glScalef(2.0f, 3.0f, 1.0f);
     }},
    {"colour_mask", [](const std::vector<GLuint> &) { glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE); }},
    {"outlined_polygons", [](const std::vector<GLuint> &) { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
    {"wide_lines", [](const std::vector<GLuint> &) { glLineWidth(5.0f); }},
    {"small_viewport", [](const std::vector<GLuint> &) { glViewport(10, 10, 50, 40); }},
    {"colour", [](const std::vector<GLuint> &) { glColor4f(0.0f, 0.5f, 1.0f, 0.25f); }},
};

struct TFrameView {
    const char *Name;
    TTileMode Mode;
    bool Heat = false;
    bool Borders = false;
    bool Mirror = false;
    bool Bilinear = false;
};

TEST_F(PreviewRendererTest, AFrameSetsEveryStateItDrawsWith)
{
    constexpr int width = 320, height = 240;
    const TFrameView views[] = {
        {"2d", tmTile2D},
        {"2d_heat_borders", tmTile2D, true, true},
        {"wall_heat_borders_mirror", tmTileWall, true, true, true},
        {"floor_bilinear", tmTileFloor, false, false, false, true},
    };
    for (const TFrameView &view : views) {
        // The strip in 2D, where a texel blurred shows; blocks on the wall
        // and floor, where a whole tile shows.
        const bool flat = view.Mode == tmTile2D;
        const TTextureCase textureCase = flat ? TTextureCase{"Strip", 256, 4} : TTextureCase{"Blocks", 64, 32};
        TPreviewState state;
        state.TileMode = view.Mode;
        state.Heat = view.Heat;
        state.Borders = view.Borders;
        state.Mirror = view.Mirror;
        state.Bilinear = view.Bilinear;
        // Each frame with textures of its own, so that what one case leaves
        // on them does not reach the next.
        auto frame = [&](const TLeftover *leftover) {
            const TTestTexture texture(textureCase, flat ? TTexel(StripTexel) : TTexel(BlockTexel));
            TSeamHeatPicture heat{texture.Texture.GetWidth(), texture.Texture.GetHeight(), {}};
            heat.Alpha.assign(size_t(heat.Width) * heat.Height, 0);
            for (uint32_t x = 0; x < heat.Width; ++x)
                heat.Alpha[x] = heat.Alpha[size_t(heat.Height - 1) * heat.Width + x] = 200;
            CSeamHeatTexture heatTexture;
            heatTexture.Upload(heat);
            TPreviewTexture shown = texture.Preview();
            shown.HeatId = heatTexture.GetId();
            const TTestImage image = Draw(
                [&] {
                    glPushAttrib(GL_ALL_ATTRIB_BITS);
                    for (const GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
                        glMatrixMode(mode);
                        glPushMatrix();
                    }
                    if (leftover)
                        leftover->Leave({shown.Id, shown.HeatId});
                    RenderPreview(state, shown, width, height);
                    for (const GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
                        glMatrixMode(mode);
                        glPopMatrix();
                    }
                    glPopAttrib();
                },
                width, height);
            heatTexture.Release();
            return image;
        };
        TTestImage expected = frame(nullptr);
        if (view.Mode == tmTile2D && !view.Heat && !view.Borders) {
            // The texture's own texels: the block of 4 by 4 strips around
            // the middle at scale 1.
            const int left = width / 2 - 2 * 256, top = height / 2 - 2 * 4;
            TTestImage texels(width, height, 0x000000);
            for (int y = top; y < top + 4 * 4; ++y)
                for (int x = std::max(left, 0); x < std::min(left + 4 * 256, width); ++x)
                    texels.SetRgb(x, y, StripTexel((x - left) % 256, (y - top) % 4));
            ASSERT_TRUE(ImagesMatch(std::string("state_") + view.Name, texels, expected));
        }
        for (const TLeftover &leftover : Leftovers) {
            SCOPED_TRACE(std::string(view.Name) + " after " + leftover.Name);
            EXPECT_TRUE(ImagesMatch(std::string("state_") + view.Name + "_after_" + leftover.Name, expected,
                                    frame(&leftover)));
        }
    }
}

} // namespace
