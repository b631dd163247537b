// Tests of the window's frames read back from GL: the placeholder, 2D grid sizes, filtering, redraws
// only on change, and the perspective planes where the camera says they are.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cmath>
#include <functional>
#include <string>

#include "MainFixture.h"
#include "math/Camera.h"
#include "support/Texels.h"
#include "toolkit/Bitmap.h"

namespace {

constexpr int ViewWidth = 400;
constexpr int ViewHeight = 300;

using TTexel = std::function<uint32_t(int u, int v)>;

// 2 by 2: red, green on the top row; blue, yellow below.
uint32_t QuadrantTexel(int u, int v)
{
    static const uint32_t colours[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFF00}};
    return colours[v][u];
}

// The frame the 2D view must show: the grid of tiles centred, each texel
// covering `scale` pixels, black around it.
TTestImage Expected2D(int textureWidth, int textureHeight, float scale, int tilesAcross, const TTexel &texel)
{
    TTestImage image(ViewWidth, ViewHeight, 0x000000);
    const int tileWidth = int(float(textureWidth) * scale), tileHeight = int(float(textureHeight) * scale);
    const int left = ViewWidth / 2 - tilesAcross / 2 * tileWidth;
    const int top = ViewHeight / 2 - tilesAcross / 2 * tileHeight;
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x) {
            const int dx = x - left, dy = y - top;
            if (dx < 0 || dy < 0 || dx >= tilesAcross * tileWidth || dy >= tilesAcross * tileHeight)
                continue;
            const int u = int(std::floor((float(dx % tileWidth) + 0.5f) / scale));
            const int v = int(std::floor((float(dy % tileHeight) + 0.5f) / scale));
            image.SetRgb(x, y, texel(u, v));
        }
    return image;
}

class RenderTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowAt(ViewWidth, ViewHeight);
    }

    void PasteTexture(int width, int height, const TTexel &texel)
    {
        Fake.Offer(width, height, texel);
        ASSERT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
        ASSERT_EQ(Form->GetTexture().GetWidth(), uint32_t(width));
    }

    float TextureAnisotropy()
    {
        GLfloat value = -1;
        glBindTexture(GL_TEXTURE_2D, Form->GetTexture().GetId());
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        return value;
    }

    // The camera the wall or floor view must use.
    CCamera ViewCamera() const
    {
        CCamera camera;
        if (Form->GetTileMode() == tmTileWall) {
            camera.SetPosition(CVector(0, 0, 4, 1));
            camera.Yaw(-0.8726646f);
        } else {
            camera.SetPosition(CVector(0, 0, 1, 1));
            camera.Pitch(1.5707964f);
        }
        camera.SetAspect(float(ViewWidth) / float(ViewHeight));
        return camera;
    }
};

TEST_F(RenderTest, ThePlaceholderIsTheExactPatternTiledFourByFourInTheMiddle)
{
    // The pattern as drawn with the canvas follows the rule, pixel for pixel.
    TBitmap placeholder;
    DrawPlaceholder(placeholder);
    ASSERT_EQ(placeholder.Width(), 32);
    ASSERT_EQ(placeholder.Height(), 32);
    EXPECT_TRUE(ImagesMatch("placeholder_bitmap", ImageFromColours(32, 32, PlaceholderRgb), BitmapImage(placeholder)));

    EXPECT_TRUE(ImagesMatch("placeholder_2d", Expected2D(32, 32, 1.0f, 4, PlaceholderRgb), Frame()));
    EXPECT_EQ(Form->GetTexture().GetWidth(), 32u);
    EXPECT_EQ(Form->GetTexture().GetHeight(), 32u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

struct T2DCase {
    const char *Name;
    int TextureWidth, TextureHeight; // 0: the placeholder
    int ScaleSteps;                  // > 0 up, < 0 down
    int MoreTiles;
    bool Bilinear;
    float Scale;
    int TilesAcross;
};

void PrintTo(const T2DCase &c, std::ostream *os) { *os << c.Name; }

class Render2DTest : public RenderTest, public testing::WithParamInterface<T2DCase> {};

TEST_P(Render2DTest, ShowsTheGridAtItsSize)
{
    const T2DCase &c = GetParam();
    TTexel texel = PlaceholderRgb;
    int width = 32, height = 32;
    if (c.TextureWidth) {
        texel = BlockTexel;
        width = c.TextureWidth;
        height = c.TextureHeight;
        PasteTexture(width, height, texel);
    }
    for (int i = 0; i < c.ScaleSteps; ++i)
        Form->mScaleUpClick(nullptr);
    for (int i = 0; i > c.ScaleSteps; --i)
        Form->mScaleDownClick(nullptr);
    for (int i = 0; i < c.MoreTiles; ++i)
        Form->mMoreTilesClick(nullptr);
    if (c.Bilinear)
        Form->mBilinearFilteringClick(nullptr);
    ASSERT_EQ(Form->GetScale(), c.Scale);
    EXPECT_TRUE(ImagesMatch(std::string("grid_") + c.Name, Expected2D(width, height, c.Scale, c.TilesAcross, texel),
                            Frame()));
}

INSTANTIATE_TEST_SUITE_P(
    Grids, Render2DTest,
    testing::Values(
        // 4 by 4 tiles of 64 by 32: a centred block of 256 by 128.
        T2DCase{"Texture64x32", 64, 32, 0, 0, false, 1.0f, 4},
        // One eighth: tiles of 8 by 4 pixels, still 4 by 4 of them.
        T2DCase{"OneEighth", 64, 32, -3, 0, false, 0.125f, 4},
        // One More Tiles step: a ring of tiles all round.
        T2DCase{"OneMoreRing", 0, 0, 0, 1, false, 1.0f, 6},
        T2DCase{"TwoMoreRingsOfTheTexture", 64, 32, -1, 2, false, 0.5f, 8},
        // Nearest filtering magnifies into hard-edged squares.
        T2DCase{"NearestDoubled", 0, 0, 1, 0, false, 2.0f, 4}),
    [](const testing::TestParamInfo<T2DCase> &info) { return std::string(info.param.Name); });

TEST_F(RenderTest, BilinearFilteringBlendsWhereNearestShowsOnlySourceColours)
{
    Form->mScaleUpClick(nullptr);
    Form->mScaleUpClick(nullptr);
    auto countBlends = [](const TTestImage &image) {
        int blends = 0;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x)
                if (image.Rgb(x, y) != 0x000000 && image.Rgb(x, y) != 0xFFFFFF)
                    ++blends;
        return blends;
    };
    const TTestImage nearest = Frame();
    EXPECT_EQ(countBlends(nearest), 0);
    Form->mBilinearFilteringClick(nullptr);
    const TTestImage bilinear = Frame();
    EXPECT_GT(countBlends(bilinear), 1000);
    // The filters are properties of the texture, set anew at every frame.
    GLint mag = 0, min = 0;
    glBindTexture(GL_TEXTURE_2D, Form->GetTexture().GetId());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(mag, GL_LINEAR);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
    Form->mBilinearFilteringClick(nullptr);
    EXPECT_EQ(countBlends(Frame()), 0);
    glBindTexture(GL_TEXTURE_2D, Form->GetTexture().GetId());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(mag, GL_NEAREST);
    EXPECT_EQ(min, GL_NEAREST_MIPMAP_NEAREST);
}

TEST_F(RenderTest, ATextureWithoutANameGivesABlackFrame)
{
    Frame();
    ASSERT_NE(Form->GetTexture().GetId(), 0u);
    TCloseAction action = caHide;
    Form->FormClose(Form, action);
    ASSERT_EQ(Form->GetTexture().GetId(), 0u);
    for (TTileMode mode : {tmTile2D, tmTileWall, tmTileFloor}) {
        Form->SetTileMode(mode);
        EXPECT_TRUE(ImagesMatch("unnamed_" + std::to_string(int(mode)), TTestImage(ViewWidth, ViewHeight, 0), Frame()));
    }
}

// The tick draws a frame only when something the frame shows has changed,
// and then once: at rest nothing is drawn at all.
TEST_F(RenderTest, TheTimerDrawsOnlyWhenSomethingShownChanged)
{
    int frames = 0;
    TMain *form = Form;
    Form->glv->SetOnRender([&frames, form](TObject *sender) {
        ++frames;
        form->glvRender(sender);
    });
    // Quiet means no frame for 300 ms: about 18 ticks of the timer.
    auto quiet = [&](int ms = 300) {
        const int before = frames;
        return !WaitUntil([&] { return frames != before; }, ms);
    };
    ASSERT_TRUE(WaitUntil([&] { return quiet(); }, 5000)) << "the window never comes to rest";

    struct TChange {
        const char *Name;
        std::function<void()> Make;
        int MostFrames = 2;
        // A new client size is drawn again on the next tick and once more
        // half a second later, when the window system has surely given the
        // surface its new size; not on every tick between (some 30 frames).
        // The window system may ask for a paint of its own after a resize.
        int QuietMs = 300;
    };
    const TChange changes[] = {
        {"scale", [&] { Form->mScaleUpClick(nullptr); }},
        {"view", [&] { Form->mTileFloorClick(nullptr); }},
        {"tiles", [&] { Form->mMoreTilesClick(nullptr); }},
        {"filtering", [&] { Form->mBilinearFilteringClick(nullptr); }},
        {"reset", [&] { Form->mResetClick(nullptr); }},
        // New pixels of the same size in the same texture name.
        {"paste",
         [&] {
             Fake.Offer(32, 32, [](int x, int y) { return (x + y) % 3 ? 0x204080u : 0xFFFFFFu; });
             EXPECT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
         }},
        {"client size", [&] { Form->SetClientSize(ViewWidth + 1, ViewHeight - 1); }, 5, 800},
        {"asked for", [&] { Form->PreviewChanged(); }},
    };
    for (const TChange &change : changes) {
        SCOPED_TRACE(change.Name);
        frames = 0;
        change.Make();
        EXPECT_TRUE(WaitUntil([&] { return frames > 0; }, 2000)) << "the change was never drawn";
        EXPECT_TRUE(WaitUntil([&] { return quiet(change.QuietMs); }, 5000)) << "drawing goes on after the change";
        EXPECT_LE(frames, change.MostFrames);
    }
    // A command that changes nothing draws nothing.
    frames = 0;
    Form->mLessTilesClick(nullptr);
    EXPECT_TRUE(quiet());
    EXPECT_EQ(frames, 0);
    Form->glv->SetOnRender(EventMethod(Form, &TMain::glvRender));
}

// A point of the tile plane, in tile units, projected to the window.
struct TProjected {
    bool Visible;
    int X, Y;
};

TProjected Project(const CCamera &camera, float x, float y, int margin = 2)
{
    const CVector p = camera.WorldToScreen(CVector(x, y, 0), ViewWidth, ViewHeight);
    // In front of the eye and inside the frame with a margin.
    const bool inFront = p.z > 0.0f && p.z < 1.0f && std::isfinite(p.x) && std::isfinite(p.y);
    const int px = int(std::floor(p.x)), py = int(std::floor(p.y));
    return {inFront && px >= margin && py >= margin && px < ViewWidth - margin && py < ViewHeight - margin, px, py};
}

// The side of the projected rectangle (x0, y0)-(x1, y1), smallest, in pixels.
float ProjectedExtent(const CCamera &camera, float x0, float y0, float x1, float y1)
{
    const CVector a = camera.WorldToScreen(CVector(x0, y0, 0), ViewWidth, ViewHeight);
    const CVector b = camera.WorldToScreen(CVector(x1, y0, 0), ViewWidth, ViewHeight);
    const CVector c = camera.WorldToScreen(CVector(x0, y1, 0), ViewWidth, ViewHeight);
    return std::min(std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - a.x, c.y - a.y));
}

struct TPerspectiveCase {
    const char *Name;
    TTileMode Mode;
    int Columns, Rows; // half-extents of the grid without extra tiles
};

void PrintTo(const TPerspectiveCase &c, std::ostream *os) { *os << c.Name; }

class PerspectiveTest : public RenderTest, public testing::WithParamInterface<TPerspectiveCase> {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        // Quadrants of 32 by 32 texels: their middles keep the colour at
        // every filter and mipmap level down to 2 by 2. (The anisotropic
        // filtering of these views makes some drivers, llvmpipe among them,
        // blend even where the filters ask for nearest texels.)
        PasteTexture(64, 64, [](int u, int v) { return QuadrantTexel(u / 32, v / 32); });
        if (GetParam().Mode == tmTileWall)
            Form->mTileTileWallClick(nullptr);
        else
            Form->mTileFloorClick(nullptr);
    }
};

TEST_P(PerspectiveTest, ThePlaneIsWhereTheCameraSaysItIs)
{
    const TPerspectiveCase &c = GetParam();
    const TTestImage frame = Frame();
    const CCamera camera = ViewCamera();
    TTestImage expected = frame;
    int checked = 0, checkedBlack = 0;
    // Quadrants of tiles near enough to be seen clearly show their exact
    // colour at their projected centre.
    for (int r = -c.Rows; r < c.Rows; ++r)
        for (int col = -c.Columns; col < c.Columns; ++col)
            for (int q = 0; q < 4; ++q) {
                const int u = q & 1, v = q >> 1;
                const float x0 = float(col) + 0.5f * float(u), y0 = float(r) + 0.5f * float(1 - v);
                if (ProjectedExtent(camera, x0, y0, x0 + 0.5f, y0 + 0.5f) < 8.0f)
                    continue;
                const TProjected p = Project(camera, x0 + 0.25f, y0 + 0.25f);
                if (!p.Visible)
                    continue;
                expected.SetRgb(p.X, p.Y, QuadrantTexel(u, v));
                ++checked;
            }
    // Points of the plane just outside the grid stay black: (x, y) lies
    // outside, (edgeX, edgeY) is the nearest point of the grid's edge, and
    // the two must be apart on screen for the check to mean anything.
    auto expectBlack = [&](float x, float y, float edgeX, float edgeY) {
        const TProjected p = Project(camera, x, y, 4);
        const CVector edge = camera.WorldToScreen(CVector(edgeX, edgeY, 0), ViewWidth, ViewHeight);
        if (!p.Visible || std::hypot(edge.x - float(p.X), edge.y - float(p.Y)) < 4.0f)
            return;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                expected.SetRgb(p.X + dx, p.Y + dy, 0x000000);
        ++checkedBlack;
    };
    const float columns = float(c.Columns), rows = float(c.Rows);
    for (float t = -columns; t <= columns; t += 0.25f) {
        expectBlack(t, rows + 0.5f, t, rows);
        expectBlack(t, -rows - 0.5f, t, -rows);
    }
    for (float t = -rows; t <= rows; t += 0.25f) {
        expectBlack(columns + 0.5f, t, columns, t);
        expectBlack(-columns - 0.5f, t, -columns, t);
    }
    if (c.Mode == tmTileFloor) {
        // Above the horizon there is nothing: the upper half stays black.
        for (int y = 0; y < ViewHeight / 2; ++y)
            for (int x = 0; x < ViewWidth; ++x)
                expected.SetRgb(x, y, 0x000000);
        EXPECT_NE(frame.Rgb(ViewWidth / 2, ViewHeight - 1), 0x000000u) << "the floor reaches the bottom edge";
    }
    EXPECT_GE(checked, 8) << "too few quadrants near enough to check";
    EXPECT_GE(checkedBlack, 8) << "too few points outside the grid on screen";
    EXPECT_TRUE(ImagesMatch(std::string("plane_") + c.Name, expected, frame));
}

TEST_P(PerspectiveTest, OneMoreTilesStepAddsARing)
{
    const TPerspectiveCase &c = GetParam();
    const TTestImage before = Frame();
    Form->mMoreTilesClick(nullptr);
    const TTestImage after = Frame();
    const CCamera camera = ViewCamera();
    // Centres of the tiles of the new ring that show on screen, large
    // enough to hit: black before, covered after.
    TTestImage expectedBefore = before, expectedAfter = after;
    int ringTiles = 0;
    auto check = [&](int col, int r) {
        if (ProjectedExtent(camera, float(col), float(r), float(col) + 1, float(r) + 1) < 4.0f)
            return;
        const TProjected p = Project(camera, float(col) + 0.5f, float(r) + 0.5f);
        if (!p.Visible)
            return;
        expectedBefore.SetRgb(p.X, p.Y, 0x000000);
        if (after.Rgb(p.X, p.Y) == 0x000000)
            expectedAfter.SetRgb(p.X, p.Y, 0x808080); // anything but black
        ++ringTiles;
    };
    const int columns = c.Columns + 1, rows = c.Rows + 1;
    for (int col = -columns; col < columns; ++col) {
        check(col, -rows);
        check(col, rows - 1);
    }
    for (int r = -rows + 1; r < rows - 1; ++r) {
        check(-columns, r);
        check(columns - 1, r);
    }
    EXPECT_GE(ringTiles, 3);
    EXPECT_TRUE(ImagesMatch(std::string("ring_before_") + c.Name, expectedBefore, before));
    EXPECT_TRUE(ImagesMatch(std::string("ring_after_") + c.Name, expectedAfter, after));
}

TEST_P(PerspectiveTest, TheMaximumAnisotropyIsSetInPerspectiveAndOneInTwoD)
{
    GLfloat maximum = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the driver offers no anisotropic filtering";
    ASSERT_GT(maximum, 1.0f);
    auto perspective = [&] {
        if (GetParam().Mode == tmTileWall)
            Form->mTileTileWallClick(nullptr);
        else
            Form->mTileFloorClick(nullptr);
    };

    // Each view sets its own, whatever the one before left.
    Form->mTile2DClick(nullptr);
    Frame();
    EXPECT_EQ(TextureAnisotropy(), 1.0f);
    perspective();
    Frame();
    EXPECT_EQ(TextureAnisotropy(), maximum);
    Form->mTile2DClick(nullptr);
    Frame();
    EXPECT_EQ(TextureAnisotropy(), 1.0f);
    // A paste carries the shown texture's settings over to the new one;
    // the next frame's own still win.
    perspective();
    Frame();
    PasteTexture(4, 4, [](int, int) { return 0x336699u; });
    Frame();
    EXPECT_EQ(TextureAnisotropy(), maximum);
    Form->mTile2DClick(nullptr);
    Frame();
    EXPECT_EQ(TextureAnisotropy(), 1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Views, PerspectiveTest,
                         testing::Values(TPerspectiveCase{"Wall", tmTileWall, 20, 2},
                                         TPerspectiveCase{"Floor", tmTileFloor, 2, 20}),
                         [](const testing::TestParamInfo<TPerspectiveCase> &info) {
                             return std::string(info.param.Name);
                         });

// A viewport without a client area in one direction: such frames draw
// nothing and divide by nothing (UBSan checks the float divisions).
TEST_F(RenderTest, AViewportWithoutHeightOrWidthDrawsNothingAndDoesNotFail)
{
    Frame();
    Form->glv->SetAlign(alNone);
    struct TSize {
        int Width, Height;
    };
    for (TTileMode mode : {tmTile2D, tmTileWall, tmTileFloor})
        for (TSize size : {TSize{ViewWidth, 0}, TSize{0, ViewHeight}, TSize{0, 0}}) {
            SCOPED_TRACE(testing::Message() << int(mode) << " " << size.Width << "x" << size.Height);
            Form->SetTileMode(mode);
            Form->glv->SetBounds(0, 0, size.Width, size.Height);
            ASSERT_TRUE(Form->glv->MakeCurrent());
            glViewport(0, 0, ViewWidth, ViewHeight);
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            GLfloat after[16];
            Form->glvRender(Form->glv);
            glGetFloatv(GL_PROJECTION_MATRIX, after);
            for (int i = 0; i < 16; ++i)
                EXPECT_TRUE(std::isfinite(after[i]));
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            EXPECT_TRUE(ImagesMatch("empty_viewport", TTestImage(ViewWidth, ViewHeight, 0),
                                    ReadFramebuffer(0, 0, ViewWidth, ViewHeight)));
        }
    Form->glv->SetAlign(alClient);
}

} // namespace
