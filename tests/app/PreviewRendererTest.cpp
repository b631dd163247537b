#include <gtest/gtest.h>

#include <GL/gl.h>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "MainFixture.h"
#include "app/PreviewRenderer.h"
#include "platform/Bitmap.h"
#include "support/Framebuffer.h"
#include "support/GLContextTest.h"
#include "texture/Texture.h"

namespace {

using TTexel = std::function<uint32_t(int u, int v)>;

// A different colour for every texel of up to 256 columns and 4 rows, none
// of them black.
uint32_t StripTexel(int u, int v) { return (uint32_t(u) << 16) | (uint32_t(40 + 60 * v) << 8) | uint32_t(255 - u); }

// 8 by 8 blocks of distinct colours that stay whole down to the 8 by 4
// mipmap level of a 64 by 32 texture.
uint32_t BlockTexel(int u, int v)
{
    const int bx = u / 8, by = v / 8;
    return (uint32_t(bx * 32 + 16) << 16) | (uint32_t(by * 64 + 32) << 8) | (((bx + by) & 1) ? 0xC0u : 0x40u);
}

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
                                         TSameCase{"FloorBilinearMoreTiles", tmTileFloor, 0.5f, 10, true}),
                         [](const testing::TestParamInfo<TSameCase> &info) { return std::string(info.param.Name); });

} // namespace
