// The four alpha displays and the exposure, drawn for real: 2D frames judged pixel by pixel
// against the blend worked out here, the wall and floor checked for the checker on the surface,
// and a picture without alpha drawn exactly as before in every mode.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/preview/PictureShading.h"
#include "app/preview/PreviewRenderer.h"
#include "image/PixelImage.h"
#include "support/Framebuffer.h"
#include "support/GLContextTest.h"
#include "support/Image.h"
#include "texture/Texture.h"

namespace {

constexpr int Side = 16, Frame = 64;

// Alpha by column: transparent, faint, just under and just over one half,
// opaque; colours that differ from both checker greys.
uint8_t AlphaAt(int u) { return uint8_t(std::vector<int>{0, 64, 127, 128, 255}[size_t(u % 5)]); }
uint32_t ColourAt(int u, int v) { return uint32_t(20 + u * 12) << 16 | uint32_t(200 - v * 10) << 8 | 40; }

struct TShadingTest : GLContextTest {
    TTestImage Draw(const TPreviewState &state, const CTexture &texture, int size = Frame)
    {
        TFramebuffer framebuffer;
        EXPECT_TRUE(framebuffer.Create(size, size));
        RenderPreview(state, {texture.GetId(), texture.GetWidth(), texture.GetHeight(), 0, texture.GetHasAlpha()},
                      size, size);
        glFinish();
        return ReadFramebuffer(0, 0, size, size);
    }

    static void Upload(CTexture &texture, bool alpha, uint8_t (*alphaAt)(int u) = AlphaAt)
    {
        TPixelImage image;
        ASSERT_TRUE(image.Allocate(Side, Side, alpha));
        for (int v = 0; v < Side; ++v)
            for (int u = 0; u < Side; ++u) {
                uint8_t *p = image.Row(uint32_t(v)) + size_t(u) * image.BytesPerPixel();
                const uint32_t c = ColourAt(u, v);
                p[0] = uint8_t(c >> 16);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c);
                if (alpha)
                    p[3] = alphaAt(u);
            }
        ASSERT_TRUE(texture.UploadImage(image));
    }
};

// The checker behind frame pixel (x, y), y from the top: squares of 8
// pixels counted from the frame's bottom left.
double CheckerGrey(int x, int y) { return ((x / 8 + (Frame - 1 - y) / 8) % 2 == 0 ? CheckerLight : CheckerDark) * 255; }

TEST_F(TShadingTest, EachAlphaDisplayIn2DIsTheTexelOverTheChecker)
{
    CTexture texture;
    Upload(texture, true);
    struct TCase {
        TAlphaMode Mode;
        const char *Name;
    };
    for (const TCase &c : {TCase{amChecker, "checker"}, TCase{amCutout, "cutout"}, TCase{amOpaque, "opaque"},
                           TCase{amChannel, "channel"}}) {
        SCOPED_TRACE(c.Name);
        TPreviewState state;
        state.Alpha = c.Mode;
        const TTestImage frame = Draw(state, texture);
        // At scale 1 tile (0, 0) has its corner at the frame's middle; 16
        // divides 32, so frame pixel (x, y) shows texel (x % 16, y % 16).
        TTestImage expected(Frame, Frame);
        for (int y = 0; y < Frame; ++y)
            for (int x = 0; x < Frame; ++x) {
                const int u = x % Side, v = y % Side;
                const double a = AlphaAt(u) / 255.0, grey = CheckerGrey(x, y);
                uint32_t rgb = 0;
                for (int k = 0; k < 3; ++k) {
                    const double colour = (ColourAt(u, v) >> (16 - 8 * k)) & 0xFF;
                    double shown = colour;
                    if (c.Mode == amChecker)
                        shown = grey + (colour - grey) * a;
                    else if (c.Mode == amCutout)
                        shown = AlphaAt(u) >= 128 ? colour : grey;
                    else if (c.Mode == amChannel)
                        shown = AlphaAt(u);
                    rgb = rgb << 8 | uint32_t(std::lround(shown));
                }
                expected.SetRgb(x, y, rgb);
            }
        EXPECT_TRUE(ImagesMatch(std::string("alpha_2d_") + c.Name, expected, frame, 1));
    }
    texture.Release();
}

TEST_F(TShadingTest, APictureWithoutAlphaLooksTheSameInEveryMode)
{
    CTexture texture;
    Upload(texture, false);
    TPreviewState state;
    state.Alpha = amOpaque;
    const TTestImage opaque = Draw(state, texture);
    for (TAlphaMode mode : {amChecker, amCutout, amChannel}) {
        state.Alpha = mode;
        EXPECT_TRUE(ImagesMatch("no_alpha_" + std::to_string(int(mode)), opaque, Draw(state, texture)));
    }
    for (TTileMode view : {tmTileWall, tmTileFloor}) {
        state.TileMode = view;
        state.Alpha = amOpaque;
        const TTestImage reference = Draw(state, texture);
        state.Alpha = amChannel;
        EXPECT_TRUE(ImagesMatch("no_alpha_view_" + std::to_string(int(view)), reference, Draw(state, texture)));
    }
    texture.Release();
}

// On the wall and floor the checker lies on the surface: where the texels
// are transparent the checker's greys show, and nothing else shows them.
TEST_F(TShadingTest, WallAndFloorShowEachDisplay)
{
    CTexture texture;
    // The left half transparent, the right half opaque.
    Upload(texture, true, [](int u) { return uint8_t(u < Side / 2 ? 0 : 255); });
    constexpr int size = 256;
    for (TTileMode view : {tmTileWall, tmTileFloor}) {
        for (TAlphaMode mode : {amChecker, amCutout, amOpaque, amChannel}) {
            SCOPED_TRACE("view " + std::to_string(int(view)) + ", mode " + std::to_string(int(mode)));
            TPreviewState state;
            state.TileMode = view;
            state.Alpha = mode;
            const TTestImage frame = Draw(state, texture, size);
            int light = 0, dark = 0, coloured = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const uint32_t c = frame.Rgb(x, y);
                    const int r = int(c >> 16), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
                    light += c == 0xCCCCCCu;
                    dark += c == 0x999999u;
                    coloured += r != g || g != b;
                }
            if (mode == amChecker || mode == amCutout) {
                EXPECT_GT(light, 20);
                EXPECT_GT(dark, 20);
                EXPECT_GT(coloured, 20);
            } else if (mode == amOpaque) {
                EXPECT_EQ(light + dark, 0);
                EXPECT_GT(coloured, 200);
            } else {
                EXPECT_EQ(coloured, 0) << "alpha as grey";
            }
        }
    }
    texture.Release();
}

// Exposure scales before the clip: a half-float picture brighter than
// white comes back into range two stops down, and an 8-bit one doubles a
// stop up.
TEST_F(TShadingTest, ExposureScalesByStopsThenClips)
{
    struct TCase {
        const char *Name;
        TSampleType Sample;
        float Value;
        float Stops;
        int Shown;
    };
    const TCase cases[] = {
        {"8-bit quarter, +1", stUnorm8, 64 / 255.0f, 1.0f, 128},
        {"8-bit half, -1", stUnorm8, 128 / 255.0f, -1.0f, 64},
        {"8-bit three quarters, +1: clipped", stUnorm8, 192 / 255.0f, 1.0f, 255},
        {"half 3.0 at 0: clipped", stHalf, 3.0f, 0.0f, 255},
        {"half 3.0, -2", stHalf, 3.0f, -2.0f, 191},
        {"half 0.5, +1", stHalf, 0.5f, 1.0f, 255},
        {"16-bit half, +0", stUnorm16, 0.5f, 0.0f, 128},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelImage image;
        ASSERT_TRUE(image.Allocate(Side, Side, TPixelFormat{false, c.Sample}));
        for (size_t i = 0; i < size_t(Side) * Side * 3; ++i) {
            if (c.Sample == stUnorm8) {
                image.Data()[i] = uint8_t(std::lround(c.Value * 255));
            } else {
                const uint16_t s = c.Sample == stHalf ? FloatToHalf(c.Value) : uint16_t(std::lround(c.Value * 65535));
                std::memcpy(image.Data() + 2 * i, &s, 2);
            }
        }
        CTexture texture;
        ASSERT_TRUE(texture.UploadImage(image));
        TPreviewState state;
        state.Exposure = c.Stops;
        const TTestImage frame = Draw(state, texture);
        const uint32_t shown = frame.Rgb(Frame / 2, Frame / 2);
        EXPECT_NEAR(int(shown >> 16), c.Shown, 1);
        EXPECT_EQ(shown >> 16, shown & 0xFF);
        texture.Release();
    }
}

} // namespace
