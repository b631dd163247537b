// The lit colour baked once into a texture, drawn for real: the same pixels as the live light for
// a table of materials and views (2D, wall, floor), baked again when the light, convention or a
// map changes, its levels averaged in light, and a large bake worked out over several frames.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/preview/MaterialBake.h"
#include "app/preview/PreviewRenderer.h"
#include "image/LinearLight.h"
#include "image/PixelImage.h"
#include "support/Framebuffer.h"
#include "support/GLContextTest.h"
#include "support/Image.h"
#include "support/Noise.h"
#include "texture/Texture.h"

namespace {

constexpr int Side = 16, Frame = 64;

// The library's choice, off, after each test (some cases turn it on, as
// the program does).
struct TMaterialBakeTest : GLContextTest {
    void TearDown() override
    {
        SetSrgbFiltering(false);
        GLContextTest::TearDown();
    }

    static void Upload(CTexture &texture, int side, const std::function<uint32_t(int u, int v)> &colour)
    {
        TPixelImage image;
        ASSERT_TRUE(image.Allocate(uint32_t(side), uint32_t(side), false));
        for (int v = 0; v < side; ++v)
            for (int u = 0; u < side; ++u) {
                uint8_t *p = image.Row(uint32_t(v)) + size_t(u) * 3;
                const uint32_t c = colour(u, v);
                p[0] = uint8_t(c >> 16);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c);
            }
        ASSERT_TRUE(texture.UploadImage(image));
    }

    // Noise of one seed in the range Low .. Low + Span on every channel.
    static void UploadNoise(CTexture &texture, int side, uint32_t seed, int low, int span)
    {
        const std::vector<uint8_t> noise = NoiseBytes(size_t(side) * side * 3, seed);
        Upload(texture, side, [&](int u, int v) {
            const uint8_t *n = &noise[(size_t(v) * side + u) * 3];
            uint32_t c = 0;
            for (int k = 0; k < 3; ++k)
                c = (c << 8) | uint32_t(low + n[k] * span / 256);
            return c;
        });
    }

    // The frame as the window draws it: with the textures' revisions, which
    // let a 2D frame draw the lit colour baked once; without them
    // (Baked false) every frame is lit live.
    static TTestImage Draw(const TPreviewState &state, const CTexture &albedo, const TMaterialTextures &maps,
                           bool baked, int frame = Frame)
    {
        TFramebuffer framebuffer;
        EXPECT_TRUE(framebuffer.Create(frame, frame));
        const TPreviewTexture shown = Shown(albedo, maps, baked);
        RenderPreview(state, shown, frame, frame);
        glFinish();
        return ReadFramebuffer(0, 0, frame, frame);
    }

    static TPreviewTexture Shown(const CTexture &albedo, const TMaterialTextures &maps, bool baked)
    {
        TPreviewTexture shown{albedo.GetId(), albedo.GetWidth(), albedo.GetHeight()};
        shown.Material = maps;
        if (baked) {
            shown.Revision = albedo.GetRevision();
            for (const auto &[id, revision] :
                 {std::pair{maps.NormalId, &shown.Material.NormalRevision},
                  std::pair{maps.RoughnessId, &shown.Material.RoughnessRevision},
                  std::pair{maps.HeightId, &shown.Material.HeightRevision},
                  std::pair{maps.OcclusionId, &shown.Material.OcclusionRevision}})
                for (const CTexture *map : Maps)
                    if (id != 0 && map->GetId() == id)
                        *revision = map->GetRevision();
        }
        return shown;
    }

    // Whether the last frame of this state drew a bake (rather than the live light).
    static bool DrewBake(const TPreviewState &state, const CTexture &albedo, const TMaterialTextures &maps)
    {
        const TPreviewTexture shown = Shown(albedo, maps, true);
        return LitBakeFor(state, {shown.Id, shown.Width, shown.Height, shown.HasAlpha, shown.Revision}, shown.Material)
                   .Id != 0;
    }

    // Blackens, in both frames, the pixels drawn from the levels past 0,
    // told by the mip tints over a flat grey: there the bake averages lit
    // colours where the live light lights averaged normals. Expects most of
    // the frame's surface at level 0.
    static void KeepLevelZero(const TPreviewState &state, TTestImage &a, TTestImage &b)
    {
        CTexture grey;
        Upload(grey, Side, [](int, int) { return 0x808080u; });
        TPreviewState tinted = state;
        tinted.Lit = false;
        tinted.Exposure = 0.0f;
        tinted.MipLevels = true;
        const TTestImage levels = Draw(tinted, grey, {}, false);
        grey.Release();
        // A pixel and its four neighbours: the tints' rounding of the level
        // may differ from the sampler's by a pixel along the borders.
        const auto levelZero = [&](int x, int y) {
            for (const auto &[dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int u = std::clamp(x + dx, 0, levels.Width - 1), v = std::clamp(y + dy, 0, levels.Height - 1);
                if (levels.Rgb(u, v) != 0x808080u)
                    return false;
            }
            return true;
        };
        int kept = 0;
        for (int y = 0; y < levels.Height; ++y)
            for (int x = 0; x < levels.Width; ++x)
                if (levelZero(x, y)) {
                    ++kept;
                } else {
                    a.SetRgb(x, y, 0);
                    b.SetRgb(x, y, 0);
                }
        EXPECT_GT(kept, levels.Width * levels.Height / 4);
    }

    static inline std::vector<const CTexture *> Maps;
};

TPreviewState Lit(float azimuth)
{
    TPreviewState state;
    state.Lit = true;
    state.LightAzimuth = azimuth;
    return state;
}

TEST_F(TMaterialBakeTest, ABakedFrameShowsWhatTheLiveLightShows)
{
    CTexture albedo, normal, rough, height, occlusion;
    Maps = {&normal, &rough, &height, &occlusion};
    struct TCase {
        const char *Name;
        bool Srgb;
        std::function<void(TPreviewState &, TMaterialTextures &)> Set;
    };
    const TCase cases[] = {
        {"normal map, sRGB", true, [](TPreviewState &, TMaterialTextures &) {}},
        {"normal map, plain", false, [](TPreviewState &, TMaterialTextures &) {}},
        {"green down, from the top", true,
         [](TPreviewState &s, TMaterialTextures &) {
             s.NormalGreenDown = true;
             s.LightAzimuth = 90.0f;
         }},
        {"mirrored, offset, scale 3", true,
         [](TPreviewState &s, TMaterialTextures &) {
             s.Mirror = true;
             s.Offset = true;
             s.Scale *= 3.0f;
         }},
        {"all maps, gloss", true,
         [&](TPreviewState &, TMaterialTextures &m) {
             m.RoughnessId = rough.GetId();
             m.OcclusionId = occlusion.GetId();
             m.GlossInverted = true;
         }},
        {"height map, no albedo, exposure", true,
         [&](TPreviewState &s, TMaterialTextures &m) {
             m = {.HeightId = height.GetId(), .HeightWidth = Side, .HeightHeight = Side, .NoAlbedo = true};
             s.Exposure = 0.5f;
         }},
    };
    // In perspective the bake holds the colour lit without the highlight,
    // and the surface the highlight is worked out from, seen from the eye.
    // The tiles are large enough there that level 0 is drawn, where the
    // bake and the live light sample the same texels; at anisotropy 1, as a
    // software renderer filters anisotropically in bilinear whatever the
    // filter asked for.
    struct TView {
        TTileMode Mode;
        const char *Name;
        float Scale;
    };
    const TView views[] = {{tmTile2D, "2D", 1.0f}, {tmTileWall, "wall", 3.0f}, {tmTileFloor, "floor", 3.0f}};
    for (const TView &view : views)
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(view.Name) + ", " + c.Name);
            SetSrgbFiltering(c.Srgb);
            UploadNoise(albedo, Side, 1, 40, 200);
            // Normals within about 40 degrees of the surface's.
            UploadNoise(normal, Side, 2, 64, 128);
            UploadNoise(rough, Side, 3, 0, 256);
            UploadNoise(height, Side, 4, 0, 256);
            UploadNoise(occlusion, Side, 5, 128, 128);
            TPreviewState state = Lit(30.0f);
            state.TileMode = view.Mode;
            state.Scale = view.Scale;
            state.Anisotropy = 1;
            TMaterialTextures maps{.NormalId = normal.GetId()};
            c.Set(state, maps);
            TTestImage live = Draw(state, albedo, maps, false);
            TTestImage baked = Draw(state, albedo, maps, true);
            EXPECT_TRUE(DrewBake(state, albedo, maps));
            if (view.Mode != tmTile2D)
                KeepLevelZero(state, live, baked);
            // The highlight is worked out from the surface's 8-bit normal.
            EXPECT_TRUE(ImagesMatch(std::string("bake-") + view.Name + "-" + c.Name, live, baked,
                                    view.Mode == tmTile2D ? 1 : 2));
        }
    for (CTexture *t : {&albedo, &normal, &rough, &height, &occlusion})
        t->Release();
    Maps.clear();
}

// The mean difference per channel between two frames.
double MeanDifference(const TTestImage &a, const TTestImage &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.Rgba.size(); ++i)
        if (i % 4 != 3)
            sum += std::abs(int(a.Rgba[i]) - int(b.Rgba[i]));
    return sum / double(a.Rgba.size() / 4 * 3);
}

TEST_F(TMaterialBakeTest, TheBakeFollowsTheLightTheConventionAndTheMaps)
{
    SetSrgbFiltering(true);
    CTexture albedo, normal;
    Maps = {&normal};
    for (const TTileMode view : {tmTile2D, tmTileFloor}) {
        SCOPED_TRACE(view == tmTile2D ? "2D" : "floor");
        UploadNoise(albedo, Side, 1, 40, 200);
        UploadNoise(normal, Side, 2, 64, 128);
        const TMaterialTextures maps{.NormalId = normal.GetId()};
        TPreviewState state = Lit(0.0f);
        state.TileMode = view;
        state.Scale = view == tmTile2D ? 1.0f : 3.0f;
        state.Anisotropy = 1;
        TTestImage before = Draw(state, albedo, maps, true);
        struct TChange {
            const char *Name;
            std::function<void()> Make;
        };
        const TChange changes[] = {
            {"light turned", [&] { state.LightAzimuth = 120.0f; }},
            {"light raised", [&] { state.LightElevation = 80.0f; }},
            {"green down", [&] { state.NormalGreenDown = true; }},
            {"normal map saved again", [&] { UploadNoise(normal, Side, 7, 64, 128); }},
            {"albedo saved again", [&] { UploadNoise(albedo, Side, 8, 40, 200); }},
        };
        for (const TChange &c : changes) {
            SCOPED_TRACE(c.Name);
            c.Make();
            const TTestImage after = Draw(state, albedo, maps, true);
            EXPECT_TRUE(DrewBake(state, albedo, maps));
            EXPECT_GT(MeanDifference(before, after), 3.0) << "the frame did not change";
            TTestImage live = Draw(state, albedo, maps, false), baked = after;
            if (view != tmTile2D)
                KeepLevelZero(state, live, baked);
            EXPECT_TRUE(ImagesMatch(std::string("rebaked-") + c.Name, live, baked, view == tmTile2D ? 1 : 2));
            before = after;
        }
    }
    albedo.Release();
    normal.Release();
    Maps.clear();
}

// A black and white checker lit evenly bakes to two greys; seen at 1/8 they
// average in light when sRGB filtering is on, as the albedo's levels do, and
// as values when it is off.
TEST_F(TMaterialBakeTest, TheBakesLevelsAreAveragedAsTheAlbedosAre)
{
    for (const bool srgb : {true, false}) {
        SCOPED_TRACE(srgb ? "sRGB" : "plain");
        SetSrgbFiltering(srgb);
        CTexture checker;
        Upload(checker, 256, [](int u, int v) { return (u + v) % 2 ? 0xFFFFFFu : 0u; });
        TPreviewState state = Lit(0.0f);
        const TTestImage atOne = Draw(state, checker, {}, true);
        const uint8_t a = atOne.Rgb(1, 0) & 0xFF, b = atOne.Rgb(0, 0) & 0xFF;
        const uint8_t light = std::max(a, b), dark = std::min(a, b);
        ASSERT_GT(light, dark + 60);
        const double inLight = LinearToSrgb8(0.5f * (SrgbToLinear(light) + SrgbToLinear(dark)));
        const double asValues = 0.5 * (light + dark);
        state.Scale = 0.125f;
        const TTestImage atAnEighth = Draw(state, checker, {}, true);
        EXPECT_TRUE(DrewBake(state, checker, {}));
        const double seen = atAnEighth.Rgb(Frame / 2, Frame / 2) & 0xFF;
        EXPECT_NEAR(seen, srgb ? inLight : asValues, 4.0) << "light " << int(light) << ", dark " << int(dark);
        checker.Release();
    }
}

// A bake larger than one frame's share is worked out over several frames,
// each drawn with the live light meanwhile, and the window is asked for them.
TEST_F(TMaterialBakeTest, ALargeBakeTakesSeveralFramesAndNeverShowsHalfOfIt)
{
    constexpr int large = 2048;
    static_assert(uint64_t(large) * large > LitBakeTexelsPerFrame);
    CTexture albedo, normal;
    Maps = {&normal};
    UploadNoise(albedo, large, 1, 40, 200);
    UploadNoise(normal, large, 2, 64, 128);
    const TMaterialTextures maps{.NormalId = normal.GetId()};
    const TPreviewState state = Lit(60.0f);
    const TTestImage live = Draw(state, albedo, maps, false);
    EXPECT_FALSE(LitBakeUnderWay());
    int frames = 0;
    do {
        ++frames;
        EXPECT_TRUE(ImagesMatch("large-bake-frame-" + std::to_string(frames), live, Draw(state, albedo, maps, true), 1));
    } while (LitBakeUnderWay() && frames < 10);
    // The bands, then the levels.
    EXPECT_EQ(frames, int((uint64_t(large) * large + LitBakeTexelsPerFrame - 1) / LitBakeTexelsPerFrame) + 1);
    EXPECT_TRUE(DrewBake(state, albedo, maps));
    // On the floor, the colour's storage, the surface's and the surface's
    // levels take a frame each of their own; every frame before the last is
    // lit live.
    TPreviewState floor = state;
    floor.TileMode = tmTileFloor;
    const TTestImage liveFloor = Draw(floor, albedo, maps, false);
    std::vector<TTestImage> floorFrames;
    do
        floorFrames.push_back(Draw(floor, albedo, maps, true));
    while (LitBakeUnderWay() && floorFrames.size() < 10);
    EXPECT_EQ(floorFrames.size(), size_t(frames + 3));
    for (size_t i = 0; i + 1 < floorFrames.size(); ++i)
        EXPECT_TRUE(ImagesMatch("large-floor-bake-frame-" + std::to_string(i + 1), liveFloor, floorFrames[i], 1));
    EXPECT_TRUE(DrewBake(floor, albedo, maps));
    // A frame lit live waits for nothing.
    TPreviewState brokenUp = state;
    brokenUp.BreakUp = true;
    Draw(brokenUp, albedo, maps, true);
    EXPECT_FALSE(LitBakeUnderWay());
    albedo.Release();
    normal.Release();
    Maps.clear();
}

} // namespace
