// The lit material drawn for real in 2D, wall and floor: a normal map whose quadrants lean four
// ways lit from known directions, the green convention, lighting off, an albedo alone, and
// normals derived from a height map.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/preview/MaterialLighting.h"
#include "app/preview/PreviewRenderer.h"
#include "image/PixelImage.h"
#include "support/Framebuffer.h"
#include "support/GLContextTest.h"
#include "support/Image.h"
#include "texture/Texture.h"

namespace {

constexpr int Side = 16, Frame = 64;
constexpr uint8_t AlbedoGrey = 160;

// The normal map's quadrants, in picture terms: top left leans to the
// picture's top (+y), top right to the right (+x), bottom left to the left
// (-x), bottom right to the bottom (-y). Stored green up.
enum TQuadrant { qUp = 0, qRight = 1, qLeft = 2, qDown = 3 };
TQuadrant QuadrantAt(int u, int v) { return TQuadrant((v < Side / 2 ? 0 : 2) + (u < Side / 2 ? 0 : 1)); }

uint8_t Encode(double n) { return uint8_t(std::lround((n + 1.0) * 127.5)); }

// The revision of each texture uploaded here, by GL name: frames are given
// them as the window gives them, so that 2D frames draw the lit colour
// baked once, as the window's do.
std::map<uint32_t, uint64_t> Revisions;

void Upload(CTexture &texture, const std::function<std::array<uint8_t, 3>(int u, int v)> &texel, int side = Side)
{
    TPixelImage image;
    ASSERT_TRUE(image.Allocate(uint32_t(side), uint32_t(side), false));
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u) {
            uint8_t *p = image.Row(uint32_t(v)) + size_t(u) * image.BytesPerPixel();
            const auto c = texel(u, v);
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    ASSERT_TRUE(texture.UploadImage(image));
    Revisions[texture.GetId()] = texture.GetRevision();
}

std::array<uint8_t, 3> LeaningNormal(int u, int v)
{
    // 37 degrees off the surface's normal.
    const double side = 0.6, up = 0.8;
    switch (QuadrantAt(u, v)) {
    case qUp: return {Encode(0), Encode(side), Encode(up)};
    case qRight: return {Encode(side), Encode(0), Encode(up)};
    case qLeft: return {Encode(-side), Encode(0), Encode(up)};
    default: return {Encode(0), Encode(-side), Encode(up)};
    }
}

// Each quadrant in a colour of its own, drawn unlit to tell which quadrant
// a pixel of the wall or floor shows.
constexpr uint32_t QuadrantMark[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};

struct TMaterialTest : GLContextTest {
    CTexture Albedo, Normals, Marks;

    void SetUp() override
    {
        GLContextTest::SetUp();
        Upload(Albedo, [](int, int) { return std::array<uint8_t, 3>{AlbedoGrey, AlbedoGrey, AlbedoGrey}; });
        Upload(Normals, LeaningNormal);
        Upload(Marks, [](int u, int v) {
            const uint32_t c = QuadrantMark[QuadrantAt(u, v)];
            return std::array<uint8_t, 3>{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        });
    }
    void TearDown() override
    {
        Albedo.Release();
        Normals.Release();
        Marks.Release();
        GLContextTest::TearDown();
    }

    static TTestImage Draw(const TPreviewState &state, const CTexture &texture, const TMaterialTextures &maps,
                           int frame = Frame)
    {
        TFramebuffer framebuffer;
        EXPECT_TRUE(framebuffer.Create(frame, frame));
        TPreviewTexture shown{texture.GetId(), texture.GetWidth(), texture.GetHeight()};
        shown.Material = maps;
        const auto revision = [](uint32_t id) { return id ? Revisions[id] : 0; };
        shown.Revision = revision(shown.Id);
        shown.Material.NormalRevision = revision(maps.NormalId);
        shown.Material.RoughnessRevision = revision(maps.RoughnessId);
        shown.Material.HeightRevision = revision(maps.HeightId);
        shown.Material.OcclusionRevision = revision(maps.OcclusionId);
        RenderPreview(state, shown, frame, frame);
        glFinish();
        return ReadFramebuffer(0, 0, frame, frame);
    }

    // The mean green of the lit frame over the pixels of each quadrant, told
    // by the unlit frame of the marks in the same view; pixels whose mark is
    // a blend (at quadrant edges, far away) are left out.
    std::array<double, 4> QuadrantMeans(const TPreviewState &state, const TTestImage &lit)
    {
        return QuadrantMeans(state, lit, Marks);
    }
    // The same with marks of other places, in the first `used` of the colours.
    std::array<double, 4> QuadrantMeans(const TPreviewState &state, const TTestImage &lit, const CTexture &marksTexture,
                                        size_t used = 4)
    {
        TPreviewState marked = state;
        marked.Lit = false;
        const TTestImage marks = Draw(marked, marksTexture, {});
        std::array<double, 4> sum{}, count{};
        for (int y = 0; y < Frame; ++y)
            for (int x = 0; x < Frame; ++x)
                for (int q = 0; q < 4; ++q)
                    if (marks.Rgb(x, y) == QuadrantMark[q]) {
                        sum[size_t(q)] += double((lit.Rgb(x, y) >> 8) & 0xff);
                        ++count[size_t(q)];
                    }
        std::array<double, 4> mean{};
        for (size_t q = 0; q < 4; ++q) {
            if (q < used) {
                EXPECT_GT(count[q], 8) << "quadrant " << q << " hardly in sight";
            }
            mean[q] = count[q] ? sum[q] / count[q] : 0.0;
        }
        return mean;
    }
};

struct TView {
    TTileMode Mode;
    const char *Name;
};
constexpr TView Views[] = {{tmTile2D, "2D"}, {tmTileWall, "wall"}, {tmTileFloor, "floor"}};

TPreviewState LitState(TTileMode mode, float azimuth, bool greenDown = false)
{
    TPreviewState state;
    state.TileMode = mode;
    // The perspective views see a tile large enough to judge.
    state.Scale = mode == tmTile2D ? 1.0f : 2.0f;
    state.Lit = true;
    state.LightAzimuth = azimuth;
    state.LightElevation = 35.0f;
    state.NormalGreenDown = greenDown;
    return state;
}

TEST_F(TMaterialTest, TheQuadrantLeaningTowardsTheLightIsTheBrightest)
{
    struct TCase {
        const char *Name;
        float Azimuth;
        bool GreenDown;
        TQuadrant Brightest, Darkest;
    };
    const TCase cases[] = {
        {"light from +x", 0.0f, false, qRight, qLeft},
        {"light from -x", 180.0f, false, qLeft, qRight},
        {"light from the top", 90.0f, false, qUp, qDown},
        // The map read green down: what leans up on file leans down.
        {"light from the top, green down", 90.0f, true, qDown, qUp},
    };
    for (const TView &view : Views)
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(view.Name) + ", " + c.Name);
            const TPreviewState state = LitState(view.Mode, c.Azimuth, c.GreenDown);
            const TTestImage lit = Draw(state, Albedo, {.NormalId = Normals.GetId()});
            const std::array<double, 4> mean = QuadrantMeans(state, lit);
            for (int q = 0; q < 4; ++q) {
                if (q != c.Brightest) {
                    EXPECT_GT(mean[c.Brightest], mean[size_t(q)] + 10.0) << "quadrant " << q;
                }
                if (q != c.Darkest) {
                    EXPECT_LT(mean[c.Darkest], mean[size_t(q)] - 10.0) << "quadrant " << q;
                }
            }
            if (HasFailure())
                WritePng(TestOutputDir() + "/material-" + view.Name + "-" + std::to_string(int(c.Azimuth)) +
                             (c.GreenDown ? "-down" : "") + ".png",
                         lit);
        }
}

TEST_F(TMaterialTest, UnlitIsTheAlbedoAndAnAlbedoAloneIsLitEvenly)
{
    for (const TView &view : Views) {
        SCOPED_TRACE(view.Name);
        TPreviewState off = LitState(view.Mode, 0.0f);
        off.Lit = false;
        // Lighting off: the colours as stored, the maps unused. In 2D at
        // scale 1 frame pixel (x, y) shows texel (x % 16, y % 16).
        const TTestImage unlitWithMaps = Draw(off, Marks, {.NormalId = Normals.GetId()});
        if (view.Mode == tmTile2D) {
            EXPECT_TRUE(ImagesMatch("material-unlit-2D",
                                    ImageFromColours(Frame, Frame, [](int x, int y) {
                                        return QuadrantMark[QuadrantAt(x % Side, y % Side)];
                                    }),
                                    unlitWithMaps));
        } else {
            EXPECT_TRUE(ImagesMatch(std::string("material-unlit-") + view.Name, Draw(off, Marks, {}), unlitWithMaps));
        }

        // No normal map: every texel faces the light alike. In 2D every
        // pixel is the shading worked out here; in perspective the
        // highlight may drift slowly with the view, but no texel stands out.
        const TTestImage lit = Draw(LitState(view.Mode, 0.0f), Albedo, {});
        if (view.Mode == tmTile2D) {
            const TLightDirection l = LightDirection(0.0f, 35.0f);
            const double hx = l.X, hz = l.Z + 1.0, length = std::hypot(hx, hz);
            const double alpha = MissingRoughness * MissingRoughness, power = 2.0 / (alpha * alpha) - 2.0;
            const double specular = 0.04 * (power + 8.0) / 8.0 * std::pow(hz / length, power) * l.Z;
            const double value = AlbedoGrey / 255.0 * (AmbientLight + (1.0 - AmbientLight) * l.Z) + specular;
            const uint8_t grey = uint8_t(std::lround(std::min(value, 1.0) * 255.0));
            const TTestImage expected(Frame, Frame, uint32_t(grey) * 0x010101u);
            EXPECT_TRUE(ImagesMatch("material-albedo-alone-2D", expected, lit, 1));
        } else {
            int worst = 0;
            for (int y = 0; y < Frame; ++y)
                for (int x = 0; x + 1 < Frame; ++x)
                    if (lit.Rgb(x, y) != 0 && lit.Rgb(x + 1, y) != 0)
                        worst = std::max(worst, std::abs(int(lit.Rgb(x, y) & 0xff) - int(lit.Rgb(x + 1, y) & 0xff)));
            EXPECT_LE(worst, 2);
        }
    }
}

// The highlight lies where the eye sees the light reflected, wherever the
// grid's quad begins: the quad's texture coordinates drop whole periods to
// stay small, and a highlight worked out from them without adding those
// back moves with the number of tiles drawn around the same ones.
TEST_F(TMaterialTest, TheHighlightStaysPutWhateverTheTilesAround)
{
    CTexture glossy;
    Upload(glossy, [](int, int) { return std::array<uint8_t, 3>{90, 90, 90}; });
    // Lights that the eye sees reflected: the wall is seen from its left,
    // the floor along it towards its top.
    struct TCase {
        TView View;
        float Azimuth, Elevation;
    };
    for (const TCase &c : {TCase{Views[1], 0.0f, 40.0f}, TCase{Views[2], 90.0f, 20.0f}}) {
        const TView &view = c.View;
        SCOPED_TRACE(view.Name);
        TPreviewState state = LitState(view.Mode, c.Azimuth);
        state.LightElevation = c.Elevation;
        const TMaterialTextures maps{.RoughnessId = glossy.GetId()};
        const TTestImage fewer = Draw(state, Albedo, maps);
        state.ExtraTiles = 1;
        const TTestImage more = Draw(state, Albedo, maps);
        // Where both frames show the surface, it is the same place.
        int compared = 0, worst = 0, brightest = 0, darkest = 255;
        for (int y = 0; y < Frame; ++y)
            for (int x = 0; x < Frame; ++x)
                if (fewer.Rgb(x, y) != 0 && more.Rgb(x, y) != 0) {
                    ++compared;
                    const int a = int(fewer.Rgb(x, y) & 0xff), b = int(more.Rgb(x, y) & 0xff);
                    worst = std::max(worst, std::abs(a - b));
                    brightest = std::max(brightest, a);
                    darkest = std::min(darkest, a);
                }
        EXPECT_GT(compared, Frame * Frame / 4);
        EXPECT_LE(worst, 1);
        // The highlight is in sight.
        EXPECT_GT(brightest, darkest + 10);
        if (HasFailure()) {
            WritePng(TestOutputDir() + "/material-highlight-" + view.Name + "-fewer.png", fewer);
            WritePng(TestOutputDir() + "/material-highlight-" + view.Name + "-more.png", more);
        }
    }
    glossy.Release();
}

TEST_F(TMaterialTest, AHeightMapWithoutANormalMapGivesTheNormals)
{
    // A step up at u = 8 (the columns beside it face -x) and, where the
    // picture wraps, a step down at u = 0 (the columns beside it face +x).
    CTexture height, steps;
    Upload(height, [](int u, int) {
        const uint8_t h = u < Side / 2 ? 0 : 255;
        return std::array<uint8_t, 3>{h, h, h};
    });
    // Marks: the columns facing -x, those facing +x, and the flat ones.
    Upload(steps, [](int u, int) {
        const int kind = (u == 7 || u == 8) ? 0 : (u == 15 || u == 0) ? 1 : 2;
        const uint32_t c = QuadrantMark[kind];
        return std::array<uint8_t, 3>{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
    });
    enum { facingLeft = 0, facingRight = 1, flat = 2 };
    for (const TView &view : Views) {
        SCOPED_TRACE(view.Name);
        const TMaterialTextures maps{.HeightId = height.GetId(), .HeightWidth = Side, .HeightHeight = Side};
        const TPreviewState fromLeft = LitState(view.Mode, 180.0f), fromRight = LitState(view.Mode, 0.0f);
        const std::array<double, 4> left = QuadrantMeans(fromLeft, Draw(fromLeft, Albedo, maps), steps, 3);
        const std::array<double, 4> right = QuadrantMeans(fromRight, Draw(fromRight, Albedo, maps), steps, 3);
        EXPECT_GT(left[facingLeft], left[flat] + 10.0);
        EXPECT_LT(left[facingRight], left[flat] - 10.0);
        EXPECT_GT(right[facingRight], right[flat] + 10.0);
        EXPECT_LT(right[facingLeft], right[flat] - 10.0);
        // A normal map, when there is one, wins over the height map.
        TMaterialTextures both = maps;
        both.NormalId = Normals.GetId();
        const std::array<double, 4> withNormals = QuadrantMeans(fromRight, Draw(fromRight, Albedo, both));
        EXPECT_GT(withNormals[qRight], withNormals[qLeft] + 10.0);
    }
    height.Release();
    steps.Release();
}

// Mirrored tiles show the picture flipped, and its relief with it: a
// surface leaning to the picture's right and up leans to the left in a
// tile mirrored across, so that tile is lit as the plain one is under a
// light mirrored the same way. The four tiles about the middle of the 2D
// view are mirrored each its own way (none, across, down, both).
TEST_F(TMaterialTest, MirroredTilesFlipTheirNormals)
{
    CTexture diagonal;
    // Leaning more across than up, so that each diagonal light gives it a
    // brightness of its own.
    Upload(diagonal, [](int, int) { return std::array<uint8_t, 3>{Encode(0.4), Encode(0.15), Encode(0.904)}; });
    const TMaterialTextures maps{.NormalId = diagonal.GetId()};
    TPreviewState mirrored = LitState(tmTile2D, 45.0f);
    mirrored.Mirror = true;
    const TTestImage frame = Draw(mirrored, Albedo, maps);
    // Plain tiles under the light from each diagonal: all four differ.
    std::vector<uint32_t> expected;
    for (const float azimuth : {45.0f, 135.0f, 225.0f, 315.0f})
        expected.push_back(Draw(LitState(tmTile2D, azimuth), Albedo, maps).Rgb(Frame / 2, Frame / 2));
    std::vector<uint32_t> seen;
    for (const int y : {Frame / 2 - Side / 2, Frame / 2 + Side / 2})
        for (const int x : {Frame / 2 - Side / 2, Frame / 2 + Side / 2})
            seen.push_back(frame.Rgb(x, y));
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            EXPECT_GT(expected[i] & 0xFF, (expected[i - 1] & 0xFF) + 8) << "the lights look alike";
        }
        EXPECT_NEAR(int(seen[i] & 0xFF), int(expected[i] & 0xFF), 1) << i;
    }
    if (HasFailure())
        WritePng(TestOutputDir() + "/material-mirrored.png", frame);
    diagonal.Release();
}

// The break-up turns its copies of the picture, and with them the slopes of
// the normal map: a surface leaning to the picture's right leans, in a copy
// turned a quarter, to where that copy's right lies. Lit from four sides,
// the differences between opposite lights point where the surface leans;
// they must point where the copy's u grows, which a ramp in u drawn unlit
// through the same copies shows. Normals left as sampled would all lean +x
// whatever the turn; turned the wrong way they would point away from it.
TEST_F(TMaterialTest, BreakUpTurnsTheNormalsWithItsCopies)
{
    // Copies about 50 pixels across.
    constexpr int side = 64, frame = 384, reach = 4;
    CTexture grey, ramp, leaning, smooth;
    Upload(grey, [](int, int) { return std::array<uint8_t, 3>{AlbedoGrey, AlbedoGrey, AlbedoGrey}; }, side);
    Upload(ramp, [](int u, int) { return std::array<uint8_t, 3>{uint8_t(32 + 3 * u), 128, 128}; }, side);
    Upload(leaning, [](int, int) { return std::array<uint8_t, 3>{Encode(0.6), Encode(0.0), Encode(0.8)}; }, side);
    // Roughness 1: the highlight is then a fixed share of the diffuse light,
    // and the brightness linear in the normal.
    Upload(smooth, [](int, int) { return std::array<uint8_t, 3>{255, 255, 255}; }, side);
    const TMaterialTextures maps{.NormalId = leaning.GetId(), .RoughnessId = smooth.GetId()};
    TPreviewState state = LitState(tmTile2D, 0.0f);
    state.BreakUp = true;
    state.Bilinear = true;
    state.Scale = 4.0f;
    // High enough that no copy turns away from any of the four lights.
    state.LightElevation = 60.0f;
    std::array<TTestImage, 4> lit;
    for (int k = 0; k < 4; ++k) {
        state.LightAzimuth = 90.0f * float(k);
        lit[size_t(k)] = Draw(state, grey, maps, frame);
    }
    state.Lit = false;
    const TTestImage u = Draw(state, ramp, {}, frame);
    const auto green = [](const TTestImage &image, int x, int y) { return double((image.Rgb(x, y) >> 8) & 0xFF); };
    const auto red = [&](int x, int y) { return double(u.Rgb(x, y) >> 16); };
    int agreeing = 0, counted = 0;
    for (int y = reach; y + reach < frame; ++y)
        for (int x = reach; x + reach < frame; ++x) {
            // Picture axes: x to the right, y to the top (rows run down).
            const double gx = red(x + reach, y) - red(x - reach, y), gy = red(x, y - reach) - red(x, y + reach);
            const double dx = green(lit[0], x, y) - green(lit[2], x, y), dy = green(lit[1], x, y) - green(lit[3], x, y);
            const double g = std::hypot(gx, gy), d = std::hypot(dx, dy);
            // Away from the ramp's wrap and from blends that cancel.
            if (g < 3.0 || g > 12.0 || d < 20.0)
                continue;
            agreeing += (gx * dx + gy * dy) / (g * d) > 0.8;
            ++counted;
        }
    // Most pixels agree within 37 degrees; leaning one way, or turned the
    // wrong way, about one in five would.
    EXPECT_GT(counted, frame * frame / 4);
    EXPECT_GT(agreeing, counted * 6 / 10) << agreeing << " of " << counted;
    if (HasFailure()) {
        WritePng(TestOutputDir() + "/material-break-up-from-x.png", lit[0]);
        WritePng(TestOutputDir() + "/material-break-up-u.png", u);
    }
    grey.Release();
    ramp.Release();
    leaning.Release();
    smooth.Release();
}

} // namespace
