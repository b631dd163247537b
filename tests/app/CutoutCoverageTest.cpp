// Cut-outs seen from afar, drawn for real: a fence on the floor keeps its coverage on the far
// tiles with the levels' thresholds, where the plain alpha test at one half thins it out.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cmath>
#include <string>

#include "app/preview/PreviewRenderer.h"
#include "image/PixelImage.h"
#include "support/Framebuffer.h"
#include "support/GLContextTest.h"
#include "support/Image.h"
#include "texture/Texture.h"

namespace {

constexpr uint32_t Side = 256;
constexpr int Frame = 256;

// A chain-link fence: wires 2.6 texels wide every 11.3 on both diagonals,
// their edges smoothed over 4 x 4 subsamples as an artist's are. Red under
// the wires and the holes alike (as a dilated fence is), so a drawn pixel
// is red and a cut one the checker's grey.
TPixelImage Fence(double &covered)
{
    TPixelImage image;
    EXPECT_TRUE(image.Allocate(Side, Side, true));
    size_t drawn = 0;
    for (uint32_t y = 0; y < Side; ++y)
        for (uint32_t x = 0; x < Side; ++x) {
            int in = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const double fx = x + (i + 0.5) / 4, fy = y + (j + 0.5) / 4;
                    in += std::fmod(fx + fy, 11.3) < 2.6 || std::fmod(fx - fy + 4.0 * Side, 11.3) < 2.6;
                }
            uint8_t *p = image.Row(y) + size_t(x) * 4;
            p[0] = 220, p[1] = 40, p[2] = 40, p[3] = uint8_t(std::lround(in * 255 / 16.0));
            drawn += p[3] >= 128;
        }
    covered = double(drawn) / (double(Side) * Side);
    return image;
}

struct TCutoutCoverageTest : GLContextTest {
    TTestImage Draw(const TPreviewState &state, const CTexture &texture)
    {
        TFramebuffer framebuffer;
        EXPECT_TRUE(framebuffer.Create(Frame, Frame));
        TPreviewTexture shown{texture.GetId(), texture.GetWidth(), texture.GetHeight(), 0, texture.GetHasAlpha()};
        shown.Cutout = texture.GetCutoutLevels();
        RenderPreview(state, shown, Frame, Frame);
        glFinish();
        return ReadFramebuffer(0, 0, Frame, Frame);
    }
};

// The share of the floor's pixels in rows Top .. Bottom - 1 that show the
// fence (red) rather than the checker (grey).
double Coverage(const TTestImage &frame, int top, int bottom)
{
    int red = 0, grey = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < frame.Width; ++x) {
            const uint32_t c = frame.Rgb(x, y);
            const int r = int(c >> 16), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            red += r > g + 60;
            grey += r == g && g == b && (c == 0xCCCCCCu || c == 0x999999u);
        }
    return red + grey ? double(red) / (red + grey) : -1.0;
}

// The floor at a distance, with nearest and with linear filtering: the
// rows just under the horizon (tiles a few pixels wide, levels far down the
// chain) and the nearest rows both show about the texture's own coverage,
// where the plain test at one half leaves the far rows bare.
TEST_F(TCutoutCoverageTest, AFenceOnTheFloorKeepsItsCoverageFarOff)
{
    double covered = 0;
    CTexture texture;
    ASSERT_TRUE(texture.UploadImage(Fence(covered)));
    const TCutoutLevels levels = texture.GetCutoutLevels();
    ASSERT_EQ(levels.Count, 9);
    for (const bool bilinear : {false, true}) {
        SCOPED_TRACE(bilinear ? "linear" : "nearest");
        TPreviewState state;
        state.TileMode = tmTileFloor;
        state.Alpha = amCutout;
        state.Bilinear = bilinear;
        const TTestImage cut = Draw(state, texture);
        // The same texture with the plain test at every level.
        texture.SetCutoutLevels({});
        const TTestImage plain = Draw(state, texture);
        texture.SetCutoutLevels(levels);
        int horizon = 0;
        while (horizon < Frame && Coverage(cut, horizon, horizon + 1) < 0)
            ++horizon;
        ASSERT_LT(horizon, Frame / 2 + 40) << "no floor in the frame";
        const double far = Coverage(cut, horizon + 4, horizon + 34), near = Coverage(cut, Frame - 30, Frame);
        const double plainFar = Coverage(plain, horizon + 4, horizon + 34);
        EXPECT_NEAR(far, covered, 0.1);
        EXPECT_NEAR(near, covered, 0.12);
        EXPECT_LT(plainFar, 0.1) << "the plain test does not thin this fence out";
        if (HasFailure()) {
            WritePng(TestOutputDir() + "/cutout_floor_" + (bilinear ? "linear" : "nearest") + ".png", cut);
            WritePng(TestOutputDir() + "/cutout_floor_plain_" + (bilinear ? "linear" : "nearest") + ".png", plain);
        }
    }
    texture.Release();
}

} // namespace
