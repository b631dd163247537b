// Pixel tests of the difference view: four times the absolute difference of two textures, exact in
// 2D against the texels themselves, and lit exactly where the plane is in the wall and floor views.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/preview/PreviewRenderer.h"
#include "support/Framebuffer.h"
#include "support/GLContextTest.h"
#include "support/Image.h"
#include "support/TexturePixels.h"

namespace {

constexpr int TexWidth = 16, TexHeight = 8;

// Channels between 80 and 170, so that the changes below stay in 0..255.
uint32_t Older(int x, int y)
{
    return (uint32_t(80 + 5 * x) << 16) | (uint32_t(80 + 10 * y) << 8) | uint32_t(170 - 3 * x - y);
}

// Red up and down by up to 40, green up by 70 on the diagonal (four times
// that saturates), blue down by 0 to 2: every kind of change, and texels
// that do not change at all.
uint32_t Newer(int x, int y)
{
    const uint32_t c = Older(x, y);
    const int red = int(c >> 16) + ((x + 2 * y) % 5 - 2) * 20;
    const int green = int((c >> 8) & 0xFF) + (x == y ? 70 : 0);
    const int blue = int(c & 0xFF) - (x * y) % 3;
    return (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

// What the difference shows of a texel, worked out on the processor.
uint32_t Expected(int x, int y)
{
    const uint32_t a = Newer(x, y), b = Older(x, y);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        out |= uint32_t(std::min(4 * d, 255)) << shift;
    }
    return out;
}

void Upload(CTexture &Texture, int Width, int Height, const std::function<uint32_t(int, int)> &Texel)
{
    std::vector<uint8_t> rgb(size_t(Width) * size_t(Height) * 3);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t *p = &rgb[(size_t(y) * size_t(Width) + size_t(x)) * 3];
            const uint32_t c = Texel(x, y);
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    Texture.UploadPixels(uint32_t(Width), uint32_t(Height), false, true, rgb.data());
}

class DifferenceRenderTest : public GLContextTest {
protected:
    TTestImage Draw(const TPreviewState &State, const TPreviewTexture &Texture, int Width, int Height)
    {
        TFramebuffer framebuffer;
        EXPECT_TRUE(framebuffer.Create(Width, Height));
        RenderPreview(State, Texture, Width, Height);
        glFinish();
        return ReadFramebuffer(0, 0, Width, Height);
    }
};

struct TDifferenceCase {
    const char *Name;
    int Scale;
    bool Offset;
    bool Bilinear;
};

class DifferenceExactTest : public DifferenceRenderTest, public testing::WithParamInterface<TDifferenceCase> {};

// Every pixel of the 4 x 4 tile block shows the difference of its own two
// texels; everything around it is black.
TEST_P(DifferenceExactTest, EveryPixelShowsItsTexelsDifference)
{
    const TDifferenceCase &c = GetParam();
    constexpr int width = 211, height = 97;
    TScopedTexture newer, older;
    Upload(newer, TexWidth, TexHeight, Newer);
    Upload(older, TexWidth, TexHeight, Older);
    TPreviewState state;
    state.Difference = true;
    state.Scale = float(c.Scale);
    state.Offset = c.Offset;
    state.Bilinear = c.Bilinear;
    const TPreviewTexture texture{newer.GetId(), TexWidth, TexHeight, 0, false, older.GetId()};

    const int tw = TexWidth * c.Scale, th = TexHeight * c.Scale;
    const int left = width / 2 - 2 * tw, top = height / 2 - 2 * th;
    const int shiftX = c.Offset ? TexWidth / 2 : 0, shiftY = c.Offset ? TexHeight / 2 : 0;
    TTestImage expected(width, height, 0x000000);
    for (int y = std::max(top, 0); y < std::min(top + 4 * th, height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + 4 * tw, width); ++x)
            expected.SetRgb(x, y,
                            Expected(((x - left) / c.Scale + shiftX) % TexWidth,
                                     ((y - top) / c.Scale + shiftY) % TexHeight));
    EXPECT_TRUE(ImagesMatch(std::string("difference_") + c.Name, expected, Draw(state, texture, width, height)));
}

INSTANTIATE_TEST_SUITE_P(TwoD, DifferenceExactTest,
                         testing::Values(TDifferenceCase{"Scale1", 1, false, false},
                                         TDifferenceCase{"Scale2Offset", 2, true, false},
                                         TDifferenceCase{"Scale1Bilinear", 1, false, true}),
                         [](const testing::TestParamInfo<TDifferenceCase> &info) { return info.param.Name; });

// In perspective every level of both textures is sampled alike: a texture
// against itself is black everywhere, and against a copy brighter by 16 in
// every channel it is lit (4 x 16 = 64) on exactly the pixels the plain
// frame covers, and nowhere else.
TEST_F(DifferenceRenderTest, WallAndFloorLightExactlyThePlane)
{
    constexpr int width = 320, height = 200;
    TScopedTexture plain, brighter;
    Upload(plain, TexWidth, TexHeight, Older);
    Upload(brighter, TexWidth, TexHeight, [](int x, int y) { return Older(x, y) + 0x101010u; });
    for (const TTileMode mode : {tmTileWall, tmTileFloor}) {
        SCOPED_TRACE(mode == tmTileWall ? "wall" : "floor");
        TPreviewState state;
        state.TileMode = mode;
        const TTestImage covered = Draw(state, {plain.GetId(), TexWidth, TexHeight}, width, height);
        state.Difference = true;
        const TTestImage same =
            Draw(state, {plain.GetId(), TexWidth, TexHeight, 0, false, plain.GetId()}, width, height);
        const TTestImage lit =
            Draw(state, {brighter.GetId(), TexWidth, TexHeight, 0, false, plain.GetId()}, width, height);
        EXPECT_TRUE(ImagesMatch(std::string("difference_same_") + (mode == tmTileWall ? "wall" : "floor"),
                                TTestImage(width, height, 0x000000), same));
        TTestImage expected(width, height, 0x000000);
        int plane = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (covered.Rgb(x, y) != 0) {
                    expected.SetRgb(x, y, 0x404040);
                    ++plane;
                }
        EXPECT_GT(plane, width * height / 4) << "the plane fills much of the frame";
        // Filtering across the slant may round either way by a level.
        EXPECT_TRUE(ImagesMatch(std::string("difference_lit_") + (mode == tmTileWall ? "wall" : "floor"), expected,
                                lit, 4));
    }
}

// The difference needs its second texture: without one the frame is the
// plain one, and a plain frame after a difference frame is untouched by it.
TEST_F(DifferenceRenderTest, FramesWithoutTheDifferenceAreThePlainOnes)
{
    constexpr int width = 100, height = 60;
    TScopedTexture newer, older;
    Upload(newer, TexWidth, TexHeight, Newer);
    Upload(older, TexWidth, TexHeight, Older);
    TPreviewState plainState;
    const TTestImage plain = Draw(plainState, {newer.GetId(), TexWidth, TexHeight}, width, height);
    TPreviewState difference;
    difference.Difference = true;
    EXPECT_TRUE(ImagesMatch("difference_without_second", plain,
                            Draw(difference, {newer.GetId(), TexWidth, TexHeight}, width, height)));
    Draw(difference, {newer.GetId(), TexWidth, TexHeight, 0, false, older.GetId()}, width, height);
    EXPECT_TRUE(ImagesMatch("plain_after_difference", plain,
                            Draw(plainState, {newer.GetId(), TexWidth, TexHeight}, width, height)));
}

} // namespace
