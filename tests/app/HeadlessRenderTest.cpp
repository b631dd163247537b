// --render against the window: the same texture and state, drawn by the
// program with no display at all and by the window in this process, must
// give the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "platform/ImageFile.h"
#include "support/PngFile.h"
#include "support/TempFolder.h"
#include "support/ToolRun.h"

namespace {

// 64 by 32 texels in 8 by 8 blocks of distinct colours, none black, with a
// lighter texel at each block's corner so that flips and shifts show.
uint32_t Texel(int u, int v)
{
    const int bx = u / 8, by = v / 8;
    const uint32_t corner = (u % 8 == 0 && v % 8 == 0) ? 0x202020u : 0u;
    return ((uint32_t(bx * 28 + 16) << 16) | (uint32_t(by * 60 + 32) << 8) | (((bx + by) & 1) ? 0xC0u : 0x40u)) +
           corner;
}

class HeadlessRenderTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        Fake.Offer(TextureWidth, TextureHeight, Texel);
        ASSERT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
        Input = TexelPng("blocks.png", TextureWidth, TextureHeight, Texel);
    }

    std::string TexelPng(const std::string &name, int width, int height, uint32_t (*texel)(int, int))
    {
        const std::string path = Folder / name;
        EXPECT_TRUE(WritePng(path, ImageFromColours(width, height, texel)));
        return path;
    }

    static constexpr int TextureWidth = 64;
    static constexpr int TextureHeight = 32;
    TTempFolder Folder;
    std::string Input;
};

TEST_F(HeadlessRenderTest, EachViewEqualsTheWindowsFrame)
{
    struct TCase {
        const char *Name;
        int Width, Height;
        TTileMode Mode;
        int ScaleUps;  // presses of Scale Up (negative: Scale Down)
        int MoreTiles; // presses of More Tiles
        std::vector<std::string> Options;
        bool Offset = false; // Half-Tile Offset on
        bool Mirror = false; // Mirrored Tiles on
    };
    const TCase cases[] = {
        {"2d", 320, 200, tmTile2D, 0, 0, {"--view", "2d"}},
        {"2d_odd_size_scaled", 241, 163, tmTile2D, 1, 1, {"--scale", "2", "--tiles", "1"}},
        {"2d_small", 320, 200, tmTile2D, -2, 2, {"--scale=0.25", "--tiles=2"}},
        {"wall", 320, 200, tmTileWall, 0, 0, {"--view", "wall"}},
        {"floor", 320, 200, tmTileFloor, 0, 2, {"--view", "floor", "--tiles", "2"}},
        {"floor_offset", 320, 200, tmTileFloor, 0, 1, {"--view", "floor", "--tiles", "1", "--offset"}, true},
        {"wall_mirror", 320, 200, tmTileWall, 0, 0, {"--view", "wall", "--mirror"}, false, true},
        // After the perspective views, on the texture they drew with, while
        // every headless frame starts from a fresh texture.
        {"2d_offset_mirror_odd", 241, 163, tmTile2D, 1, 0, {"--scale", "2", "--offset", "--mirror"}, true, true},
        {"2d_offset", 320, 200, tmTile2D, 0, 0, {"--offset"}, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ShowAt(c.Width, c.Height);
        Form->mResetClick(nullptr);
        Form->SetTileMode(c.Mode);
        for (int i = 0; i < c.ScaleUps; ++i)
            Form->mScaleUpClick(nullptr);
        for (int i = 0; i > c.ScaleUps; --i)
            Form->mScaleDownClick(nullptr);
        for (int i = 0; i < c.MoreTiles; ++i)
            Form->mMoreTilesClick(nullptr);
        if (c.Offset)
            Form->mOffsetClick(nullptr);
        if (c.Mirror)
            Form->mMirrorClick(nullptr);
        const TTestImage window = Frame();

        const std::string output = Folder.Path() + "/" + c.Name + ".png";
        std::vector<std::string> args = {"--render", output, "--size",
                                         std::to_string(c.Width) + "x" + std::to_string(c.Height)};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        // The file carries an alpha channel (all opaque) that the pasted
        // bitmap has not: shown as stored, both draw through the same path.
        args.push_back("--alpha=opaque");
        args.push_back(Input);
        const TToolRun run = RunTool(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_TRUE(ImagesMatch(std::string("headless_") + c.Name, window, ReadPngFile(output)));
    }
}

// A different colour for every texel of a 256 by 4 strip, none black.
uint32_t StripTexel(int u, int v) { return (uint32_t(u) << 16) | (uint32_t(40 + 60 * v) << 8) | uint32_t(255 - u); }

// The 2D view at scale 1 with nearest texels shows the strip's own texels,
// whichever views were shown before it on the same texture: the window's
// frame against the picture itself, and --render against the window.
TEST_F(HeadlessRenderTest, TwoDAfterTheWallShowsTheTexelsThemselves)
{
    constexpr int width = 530, height = 200, stripWidth = 256, stripHeight = 4;
    Fake.Offer(stripWidth, stripHeight, StripTexel);
    ASSERT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
    const std::string strip = TexelPng("strip.png", stripWidth, stripHeight, StripTexel);
    ShowAt(width, height);
    // The block of 4 by 4 strips around the middle, one texel a pixel.
    TTestImage texels(width, height, 0x000000);
    const int left = width / 2 - 2 * stripWidth, top = height / 2 - 2 * stripHeight;
    for (int y = top; y < top + 4 * stripHeight; ++y)
        for (int x = std::max(left, 0); x < std::min(left + 4 * stripWidth, width); ++x)
            texels.SetRgb(x, y, StripTexel((x - left) % stripWidth, (y - top) % stripHeight));

    struct TCase {
        const char *Name;
        std::vector<TTileMode> Before;
    };
    const TCase cases[] = {
        {"2d_after_wall", {tmTileWall}},
        {"2d_after_wall_and_floor", {tmTileWall, tmTileFloor}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Form->mResetClick(nullptr);
        ASSERT_FALSE(Form->GetBilinear());
        for (const TTileMode mode : c.Before) {
            Form->SetTileMode(mode);
            Frame();
        }
        Form->SetTileMode(tmTile2D);
        const TTestImage window = Frame();
        EXPECT_TRUE(ImagesMatch(std::string("texels_") + c.Name, texels, window));

        const std::string output = Folder.Path() + "/" + c.Name + ".png";
        const TToolRun run = RunTool({"--render", output, "--size",
                                      std::to_string(width) + "x" + std::to_string(height), "--view", "2d", strip});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_TRUE(ImagesMatch(std::string("headless_") + c.Name, window, ReadPngFile(output)));
    }
}

TEST_F(HeadlessRenderTest, ABatchDrawsWhatItCanAndNamesWhatItCannot)
{
    const std::string odd = TexelPng("odd.png", 100, 64, Texel);
    const std::string other = TexelPng("other.bmp.png", 32, 32, Texel);
    const std::string out = Folder.Path() + "/frames";
    const TToolRun run = RunTool({"--render", out + "/", "--size", "96x64", Input, odd, other});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tessellon: " + odd + ": Bitmap size is not power of two\n");
    // OUTDIR/NAME.png, NAME without the extension; nothing for the failure.
    std::vector<std::string> written;
    for (const auto &entry : std::filesystem::directory_iterator(out))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"blocks.png", "other.bmp.png"}));
    const TTestImage frame = ReadPngFile(out + "/blocks.png");
    EXPECT_EQ(frame.Width, 96);
    EXPECT_EQ(frame.Height, 64);
}

// The block texture with one block darker and one lighter: a second version.
uint32_t ChangedTexel(int u, int v)
{
    const uint32_t c = Texel(u, v);
    if (u / 8 == 2 && v / 8 == 1)
        return c - 0x0C0C0Cu;
    if (u / 8 == 5 && v / 8 == 0)
        return c + 0x000030u;
    return c;
}

// --render --difference draws the window's Difference view of the same two
// versions, in 2D and on the wall; versions of two sizes are named and
// refused.
TEST_F(HeadlessRenderTest, TheDifferenceEqualsTheWindowsDifference)
{
    Fake.Offer(TextureWidth, TextureHeight, ChangedTexel);
    ASSERT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
    const std::string changed = TexelPng("changed.png", TextureWidth, TextureHeight, ChangedTexel);
    Form->mDifferenceClick(nullptr);
    ASSERT_TRUE(Form->GetPreviewState().Difference);
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall" : "2d");
        ShowAt(320, 200);
        Form->SetTileMode(wall ? tmTileWall : tmTile2D);
        const TTestImage window = Frame();
        const std::string output = Folder.Path() + (wall ? "/wall.png" : "/2d.png");
        const TToolRun run = RunTool({"--render", output, "--size", "320x200", "--view", wall ? "wall" : "2d",
                                      "--difference", "--previous", Input, changed});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_TRUE(ImagesMatch(std::string("headless_difference_") + (wall ? "wall" : "2d"), window,
                                ReadPngFile(output)));
    }

    const std::string small = TexelPng("small.png", 32, 32, Texel);
    const TToolRun refused =
        RunTool({"--render", Folder.Path() + "/x.png", "--difference", "--previous", small, changed});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err,
              "tessellon: " + changed + ": no difference: the versions differ in size (64 x 32 and 32 x 32)\n");
    const std::string missing = Folder.Path() + "/missing.png";
    const TToolRun noPrevious =
        RunTool({"--render", Folder.Path() + "/y.png", "--difference", "--previous", missing, changed});
    EXPECT_EQ(noPrevious.Status, 1);
    EXPECT_EQ(noPrevious.Err, "tessellon: " + missing + ": The file is missing\n");
}

} // namespace

// The distance tools draw in --render what they draw in the window, and the
// choice of filtering goes with --srgb: a fine checker from afar is its
// light's grey with it on, the values' mean with it off.
TEST_F(HeadlessRenderTest, TheDistanceToolsEqualTheWindowsFrame)
{
    struct TCase {
        const char *Name;
        TTileMode Mode;
        void (*Command)(TMain &Form);
        std::vector<std::string> Options;
        // The window's filtering is turned back on after its frame.
        bool PlainFiltering = false;
    };
    const TCase cases[] = {
        {"floor_mip_levels", tmTileFloor, [](TMain &f) { f.mMipLevelsClick(nullptr); },
         {"--view", "floor", "--mip-levels"}},
        // One sample a pixel: a program's anisotropic sampling is slow in
        // the software renderer.
        {"floor_break_up", tmTileFloor,
         [](TMain &f) {
             f.mBreakUpClick(nullptr);
             f.mAnisotropyClick<1>(nullptr);
         },
         {"--view", "floor", "--break-up", "--anisotropy", "1"}},
        {"floor_anisotropy_2", tmTileFloor, [](TMain &f) { f.mAnisotropyClick<2>(nullptr); },
         {"--view", "floor", "--anisotropy", "2"}},
        {"wall_plain_filtering", tmTileWall, [](TMain &f) { f.mSrgbFilteringClick(nullptr); }, {"--view", "wall", "--srgb", "off"}, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ShowAt(320, 200);
        Form->mResetClick(nullptr);
        Form->SetTileMode(c.Mode);
        Form->mBilinearFilteringClick(nullptr);
        c.Command(*Form);
        const TTestImage window = Frame();
        if (c.PlainFiltering)
            Form->mSrgbFilteringClick(nullptr);

        const std::string output = Folder.Path() + "/" + c.Name + ".png";
        std::vector<std::string> args = {"--render", output, "--size", "320x200", "--filter", "bilinear"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.push_back("--alpha=opaque");
        args.push_back(Input);
        const TToolRun run = RunTool(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_TRUE(ImagesMatch(std::string("headless_") + c.Name, window, ReadPngFile(output)));
    }

    const std::string checker =
        TexelPng("checker.png", 256, 256, [](int u, int v) { return (u + v) % 2 ? 0xFFFFFFu : 0u; });
    for (const auto &[srgb, grey] : {std::pair{"on", 188}, std::pair{"off", 128}}) {
        SCOPED_TRACE(srgb);
        const std::string output = Folder.Path() + "/checker_" + srgb + ".png";
        const TToolRun run = RunTool({"--render", output, "--size", "64x64", "--scale", "0.125", "--srgb", srgb, checker});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const TTestImage frame = ReadPngFile(output);
        EXPECT_NEAR(int(frame.Rgb(20, 40) & 0xFF), grey, 4);
    }
}
