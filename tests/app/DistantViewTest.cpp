// Seen from a distance, drawn for real: light-correct filtering of a fine checker against the
// sRGB curve's answer, texels unchanged at scale 1, the textures made again when the choice
// changes, the mip-level tints on a full-HD floor, the anisotropy chosen and the hex break-up.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/preview/DistantView.h"
#include "app/preview/PreviewRenderer.h"
#include "image/LinearLight.h"
#include "image/PixelImage.h"
#include "support/Framebuffer.h"
#include "support/GLContextTest.h"
#include "support/Image.h"
#include "support/Noise.h"
#include "texture/ColourRemake.h"
#include "texture/Texture.h"

namespace {

// The program's choice, on, for each test, and the library's, off, after it.
struct TDistantViewTest : GLContextTest {
    void SetUp() override
    {
        GLContextTest::SetUp();
        SetSrgbFiltering(true);
    }
    void TearDown() override
    {
        SetSrgbFiltering(false);
        GLContextTest::TearDown();
    }

    static TTestImage Draw(const TPreviewState &state, const CTexture &texture, int width, int height)
    {
        TFramebuffer framebuffer;
        EXPECT_TRUE(framebuffer.Create(width, height));
        RenderPreview(state, {texture.GetId(), texture.GetWidth(), texture.GetHeight(), 0, texture.GetHasAlpha()},
                      width, height);
        glFinish();
        return ReadFramebuffer(0, 0, width, height);
    }

    static void Upload(CTexture &texture, uint32_t side, const std::function<uint32_t(uint32_t, uint32_t)> &colour)
    {
        TPixelImage image;
        ASSERT_TRUE(image.Allocate(side, side, false));
        for (uint32_t v = 0; v < side; ++v)
            for (uint32_t u = 0; u < side; ++u) {
                uint8_t *p = image.Row(v) + size_t(u) * 3;
                const uint32_t c = colour(u, v);
                p[0] = uint8_t(c >> 16);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c);
            }
        ASSERT_TRUE(texture.UploadImage(image));
    }
};

uint32_t Checker(uint32_t u, uint32_t v) { return (u + v) % 2 ? 0xFFFFFF : 0; }

// The mean of one channel over a block of the frame.
double MeanGreen(const TTestImage &image, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += (image.Rgb(x, y) >> 8) & 0xFF;
    return sum / double((x1 - x0) * (y1 - y0));
}

// A 1-pixel black and white checker seen at 1/8: light averaged is half of
// white's light, 188 in sRGB; values averaged give 128. Both filters, in 2D
// and on the wall, sample the levels the same way.
TEST_F(TDistantViewTest, AFineCheckerFromADistanceIsGreyOfItsLight)
{
    const struct {
        const char *Name;
        bool Srgb, Bilinear;
        double Grey;
    } cases[] = {
        {"sRGB, nearest", true, false, 188},
        {"sRGB, bilinear", true, true, 188},
        {"plain, nearest", false, false, 128},
        {"plain, bilinear", false, true, 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetSrgbFiltering(c.Srgb);
        CTexture texture;
        Upload(texture, 256, Checker);
        TPreviewState state;
        state.Scale = 0.125f;
        state.Bilinear = c.Bilinear;
        const TTestImage frame = Draw(state, texture, 64, 64);
        for (int y = 8; y < 56; y += 7)
            for (int x = 8; x < 56; x += 7)
                ASSERT_NEAR(double(frame.Rgb(x, y) & 0xFF), c.Grey, 4.0) << x << ", " << y;
        texture.Release();
    }
}

// At scale 1 with nearest filtering every pixel is its own texel, in every
// shade of the sRGB curve, whether or not the texture is sampled as light.
TEST_F(TDistantViewTest, AtScaleOneEveryTexelShowsAsStored)
{
    const std::vector<uint8_t> noise = NoiseBytes(64 * 64 * 3, 9);
    const auto colour = [&](uint32_t u, uint32_t v) {
        // The first rows run through all 256 values on every channel.
        const size_t i = (size_t(v) * 64 + u) * 3;
        if (v < 4)
            return uint32_t(v * 64 + u) * 0x010101u;
        return uint32_t(noise[i]) << 16 | uint32_t(noise[i + 1]) << 8 | noise[i + 2];
    };
    for (const bool srgb : {true, false}) {
        SCOPED_TRACE(srgb ? "sRGB" : "plain");
        SetSrgbFiltering(srgb);
        CTexture texture;
        Upload(texture, 64, colour);
        const TTestImage frame = Draw(TPreviewState{}, texture, 128, 128);
        // The tile's corner sits in the middle of the frame; 64 divides it.
        const TTestImage expected = ImageFromColours(128, 128, [&](int x, int y) {
            return colour(uint32_t(x % 64), uint32_t(y % 64));
        });
        EXPECT_TRUE(ImagesMatch(std::string("scale-one-") + (srgb ? "srgb" : "plain"), expected, frame));
        texture.Release();
    }
}

// Turning the choice over makes the texture again from its own texels: the
// picture at scale 1 stays, the distance changes.
TEST_F(TDistantViewTest, ChangingTheChoiceRemakesTheTexture)
{
    CTexture texture;
    Upload(texture, 256, Checker);
    const uint64_t revision = texture.GetRevision();
    EXPECT_TRUE(TextureFollowsSrgbChoice(texture));
    EXPECT_FALSE(RemakeForSrgbChoice(texture)) << "nothing to do while it follows the choice";

    for (const auto &[srgb, grey] : {std::pair{false, 128.0}, std::pair{true, 188.0}}) {
        SetSrgbFiltering(srgb);
        EXPECT_FALSE(TextureFollowsSrgbChoice(texture));
        ASSERT_TRUE(RemakeForSrgbChoice(texture));
        EXPECT_TRUE(TextureFollowsSrgbChoice(texture));
        EXPECT_NE(texture.GetRevision(), revision);
        const TTestImage near = Draw(TPreviewState{}, texture, 64, 64);
        EXPECT_TRUE(ImagesMatch(std::string("remade-") + (srgb ? "srgb" : "plain"),
                                ImageFromColours(64, 64, [](int x, int y) { return Checker(uint32_t(x), uint32_t(y)); }),
                                near));
        TPreviewState far;
        far.Scale = 0.125f;
        EXPECT_NEAR(MeanGreen(Draw(far, texture, 64, 64), 8, 8, 56, 56), grey, 4.0);
    }
    texture.Release();
}

// Every level its own tint: on a floor in full HD the levels run from 0 at
// the bottom to the smallest far away, at least four of them tinted.
TEST_F(TDistantViewTest, MipLevelTintsShowAtLeastFourLevelsOnTheFloor)
{
    CTexture texture;
    Upload(texture, 512, [](uint32_t, uint32_t) { return 0x808080u; });
    TPreviewState state;
    state.TileMode = tmTileFloor;
    state.Bilinear = true;
    state.MipLevels = true;
    // One sample a pixel: the software renderer's 16 along the slant take
    // minutes at this size, and the tints follow the anisotropy either way.
    state.Anisotropy = 1;
    const TTestImage frame = Draw(state, texture, 1920, 1080);
    std::set<uint32_t> tints;
    for (int y = 0; y < 1080; y += 4)
        for (int x = 0; x < 1920; x += 4) {
            const uint32_t rgb = frame.Rgb(x, y);
            // Pure tints only (no blend between two levels, no sky): each
            // channel is the grey's half or the grey's half plus the tint's.
            bool pure = rgb != 0;
            for (int shift : {0, 8, 16}) {
                const int c = int((rgb >> shift) & 0xFF);
                pure = pure && (std::abs(c - 64) <= 2 || std::abs(c - 191) <= 2);
            }
            if (pure)
                tints.insert(rgb & 0x808080);
        }
    EXPECT_GE(tints.size(), 4u);
    state.MipLevels = false;
    const TTestImage plain = Draw(state, texture, 1920, 1080);
    EXPECT_EQ(plain.Rgb(960, 1079), 0x808080u) << "untinted without Mip Levels";
    texture.Release();
}

// The anisotropy a frame leaves on the texture: none in 2D, the chosen one
// on the wall and floor, never more than the driver's largest.
TEST_F(TDistantViewTest, TheChosenAnisotropyIsSampledWith)
{
    CTexture texture;
    Upload(texture, 64, Checker);
    const float largest = LargestAnisotropy();
    const struct {
        TTileMode Mode;
        int32_t Chosen;
        float Expected;
    } cases[] = {
        {tmTile2D, 4, 1.0f},  {tmTileFloor, 0, largest}, {tmTileFloor, 1, 1.0f},
        {tmTileWall, 2, std::min(2.0f, largest)}, {tmTileFloor, 16, std::min(16.0f, largest)},
    };
    for (const auto &c : cases) {
        TPreviewState state;
        state.TileMode = c.Mode;
        state.Anisotropy = c.Chosen;
        Draw(state, texture, 32, 32);
        GLfloat used = 0;
        glBindTexture(GL_TEXTURE_2D, texture.GetId());
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &used);
        EXPECT_EQ(used, c.Expected) << int(c.Mode) << " " << c.Chosen;
    }
    texture.Release();
}

// Break up: rotated, offset copies on a hex grid change the floor's picture,
// keep its mean colour, and draw the same frame again when nothing changed.
TEST_F(TDistantViewTest, BreakUpChangesTheFloorButNotItsMean)
{
    const std::vector<uint8_t> noise = NoiseBytes(128 * 128, 4);
    CTexture texture;
    // Diagonal stripes over gentle noise: rotation shows at once.
    Upload(texture, 128, [&](uint32_t u, uint32_t v) {
        const int g = ((u + v) / 8) % 2 ? 150 : 90;
        const int n = noise[v * 128 + u] / 16 - 8;
        return uint32_t(g + n + 20) << 16 | uint32_t(g + n) << 8 | uint32_t(g + n - 20);
    });
    TPreviewState state;
    state.TileMode = tmTileFloor;
    state.Bilinear = true;
    // The software renderer samples anisotropically in a program very slowly.
    state.Anisotropy = 1;
    const TTestImage plain = Draw(state, texture, 640, 360);
    state.BreakUp = true;
    const TTestImage broken = Draw(state, texture, 640, 360);
    const TTestImage again = Draw(state, texture, 640, 360);
    EXPECT_TRUE(ImagesMatch("break-up-stable", broken, again));

    int changed = 0, floor = 0;
    double sums[2][3] = {};
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t a = plain.Rgb(x, y), b = broken.Rgb(x, y);
            if (a == 0)
                continue;
            ++floor;
            changed += a != b;
            for (int c = 0; c < 3; ++c) {
                sums[0][c] += (a >> (8 * c)) & 0xFF;
                sums[1][c] += (b >> (8 * c)) & 0xFF;
            }
        }
    ASSERT_GT(floor, 640 * 80);
    EXPECT_GT(changed, floor / 4) << "the break-up leaves the floor as it was";
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(sums[1][c] / floor, sums[0][c] / floor, 2.0) << "channel " << c;
    if (HasFailure()) {
        WritePng(TestOutputDir() + "/break-up-off.png", plain);
        WritePng(TestOutputDir() + "/break-up-on.png", broken);
    }
    texture.Release();
}

} // namespace
