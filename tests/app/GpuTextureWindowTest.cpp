// GPU texture files opened in the window: the texture holds the file's own mip levels and the
// floor samples them, the title names how the file stores its texels, refusals come in a box.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "image/BlockDecode.h"
#include "platform/DropTarget.h"
#include "support/GpuTextureFiles.h"
#include "support/PngFile.h"
#include "support/TempFolder.h"
#include "support/TexturePixels.h"
#include "support/ToolRun.h"
#include "texture/CompressedUpload.h"

namespace {

class GpuTextureWindowTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowFirstFrame(160, 120);
    }

    void TearDown() override
    {
        BlocksAsStored = true;
        MainTest::TearDown();
    }

    // Opens a file and waits until its picture has taken the texture's
    // place (a new revision, whatever its size).
    bool OpenAnew(const std::string &Path)
    {
        const uint64_t before = Form->GetTexture().GetRevision();
        Form->OpenFile(Path);
        return WaitUntil([&] { return Form->GetTexture().GetRevision() != before && !Form->Pasting(); });
    }

    TTempFolder Folder;
};

// Whether every texel of a level is Rgb.
bool LevelIs(const CTexture &Texture, int Level, uint32_t Rgb)
{
    const std::vector<uint8_t> texels = ReadTextureLevel(Texture.GetId(), Level, false);
    for (size_t i = 0; i < texels.size(); i += 3)
        if ((uint32_t(texels[i]) << 16 | uint32_t(texels[i + 1]) << 8 | texels[i + 2]) != Rgb) {
            ADD_FAILURE() << "level " << Level << " texel " << i / 3 << " is not " << std::hex << Rgb;
            return false;
        }
    return !texels.empty();
}

TEST_F(GpuTextureWindowTest, TheFloorShowsTheFilesOwnLevels)
{
    // 64 x 64 in BC1, each level of the file one colour. With four levels
    // the three below are the tool's, built from the white one, and the
    // file is decoded; with the full chain of seven every level is the
    // file's, drawn from its blocks as stored. A chain built from level 0
    // would be red all the way down.
    const struct {
        const char *Name;
        std::vector<uint16_t> Colours;
        uint32_t Expected[7];
        bool AsStored;
    } cases[] = {
        {"levels.dds", {0xF800, 0x07E0, 0x001F, 0xFFFF},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, false},
        {"chain.dds", {0xF800, 0x07E0, 0x001F, 0xFFFF, 0xFFE0, 0x07FF, 0xF81F},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0xFF00FF}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Form->mTile2DClick(nullptr);
        std::vector<std::vector<uint8_t>> levels;
        for (size_t i = 0; i < c.Colours.size(); ++i)
            levels.push_back(RepeatBlock(SolidBc1Block(c.Colours[i]), 64u >> i, 64u >> i));
        TDdsLayout layout;
        layout.Width = layout.Height = 64;
        const std::string path = Folder.Write(c.Name, [&] {
            const std::vector<uint8_t> bytes = WriteDds(layout, levels);
            return std::string(bytes.begin(), bytes.end());
        }());
        ASSERT_TRUE(OpenAnew(path));
        EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
        EXPECT_EQ(CaptionWithoutSeams(),
                  "Texture Tessellon - " + std::string(c.Name) + " (64 x 64) - BC1 + file mipmaps");

        const CTexture &texture = Form->GetTexture();
        EXPECT_EQ(HeldAsStored(texture), c.AsStored);
        // About says how the texture holds the file's texels.
        Form->mAbout->Click();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].Text.find(c.AsStored ? "Stored in its file as BC1 + file mipmaps, and drawn from its "
                                                     "blocks as stored."
                                                   : "Stored in its file as BC1 + file mipmaps."),
                  std::string::npos)
            << Messages[0].Text;
        Messages.clear();
        for (int level = 0; level < 7; ++level)
            EXPECT_TRUE(LevelIs(texture, level, c.Expected[level])) << "level " << level;

        // On the floor the far rows sample the small levels: their colours
        // show there, and only red near the camera.
        Form->mTileFloorClick(nullptr);
        const TTestImage frame = Frame();
        int red = 0, other = 0;
        for (int y = 0; y < frame.Height; ++y)
            for (int x = 0; x < frame.Width; ++x) {
                const uint32_t p = frame.Rgb(x, y);
                const int r = int(p >> 16), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
                red += r > 200 && g < 40 && b < 40;
                other += g > 100 || b > 100;
            }
        EXPECT_GT(red, 100);
        EXPECT_GT(other, 100) << "the floor shows no level but the first";

        // --render draws the same floor from the same levels, and --seams
        // measures the file's decoded texels.
        const std::string output = Folder.Path() + "/floor.png";
        const TToolRun render = RunTool({"--render", output, "--size", "160x120", "--view", "floor", path});
        ASSERT_EQ(render.Status, 0) << render.Err;
        EXPECT_TRUE(ImagesMatch("gpu_texture_floor", frame, ReadPngFile(output)));
        const TToolRun seams = RunTool({"--seams", path});
        EXPECT_EQ(seams.Status, 0) << seams.Err;
        EXPECT_NE(seams.Out.find(c.Name), std::string::npos) << seams.Out;
    }
}

// A 64 x 64 DDS of random blocks in every level of its full chain (BC6H:
// every mode in turn), with the DX10 header's format Dxgi or, without one,
// the FourCC.
std::vector<uint8_t> RandomChainDds(TBlockFormat Format, uint32_t Dxgi, const char *FourCC, uint32_t Seed)
{
    std::mt19937 random(Seed);
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t side = 64; side >= 1; side /= 2) {
        std::vector<uint8_t> level(size_t(BlockLevelBytes(Format, side, side)));
        for (uint8_t &b : level)
            b = uint8_t(random());
        if (Format == bfBc6h)
            for (size_t i = 0; i < level.size(); i += 16)
                level[i] = uint8_t((level[i] & 0xE0) | ((i / 16) % 32));
        levels.push_back(level);
    }
    TDdsLayout layout;
    layout.Width = layout.Height = 64;
    layout.Dxgi = Dxgi;
    layout.FourCC = FourCC ? FourCC : "";
    return WriteDds(layout, levels);
}

TEST_F(GpuTextureWindowTest, BlocksShownAsStoredLookAsTheirDecoding)
{
    // Each file drawn twice, decoded on the processor and from its blocks as
    // stored: in the 2D view (level 0) and on the floor (every level), the
    // frames agree within the format's rounding (the driver rounds S3TC's
    // and RGTC's in-between values its own way).
    const struct {
        const char *Name;
        TBlockFormat Format;
        uint32_t Dxgi;
        const char *FourCC;
        int Tolerance;
    } cases[] = {
        {"bc1", bfBc1, 0, "DXT1", 2}, {"bc3", bfBc3, 0, "DXT5", 2}, {"bc4", bfBc4, 80, nullptr, 3},
        {"bc5", bfBc5, 83, nullptr, 3}, {"bc6h", bfBc6h, 95, nullptr, 1}, {"bc7", bfBc7, 98, nullptr, 1},
    };
    uint32_t seed = 25;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> bytes = RandomChainDds(c.Format, c.Dxgi, c.FourCC, seed++);
        TTestImage frames[2][2];
        for (const bool asStored : {false, true}) {
            BlocksAsStored = asStored;
            const std::string path =
                Folder.Write(std::string(c.Name) + (asStored ? "-stored.dds" : "-decoded.dds"),
                             std::string(bytes.begin(), bytes.end()));
            Form->mTile2DClick(nullptr);
            ASSERT_TRUE(OpenAnew(path));
            EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
            ASSERT_EQ(HeldAsStored(Form->GetTexture()), asStored);
            frames[asStored][0] = Frame();
            Form->mTileFloorClick(nullptr);
            frames[asStored][1] = Frame();
        }
        BlocksAsStored = true;
        EXPECT_TRUE(ImagesMatch(std::string("as_stored_2d_") + c.Name, frames[0][0], frames[1][0], c.Tolerance));
        EXPECT_TRUE(ImagesMatch(std::string("as_stored_floor_") + c.Name, frames[0][1], frames[1][1], c.Tolerance));
    }
}

TEST_F(GpuTextureWindowTest, ImageMagicksDdsShownAsStoredLooksAsItsOwnDecode)
{
    // DXT1 and DXT5 written by ImageMagick with its mipmaps, drawn from the
    // blocks as stored, against ImageMagick's own decode of the file opened
    // as a PNG: an outside encoder and an outside reference. Ramps, hard
    // edges and an alpha ramp take every BC1 and BC3 path.
    std::string rgba;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool edge = ((x / 8) + (y / 8)) % 3 == 0;
            rgba += char(edge ? 250 : x * 4);
            rgba += char(edge ? 20 : y * 4);
            rgba += char((x * y * 7) & 255);
            rgba += char((x + y) * 2);
        }
    const std::string raw = Folder.Write("pattern.rgba", rgba);
    for (const char *compression : {"dxt1", "dxt5"}) {
        SCOPED_TRACE(compression);
        const std::string dds = Folder.Path() + "/" + compression + ".dds",
                          png = Folder.Path() + "/" + compression + ".png";
        const std::string alpha = std::string(compression) == "dxt1" ? " -alpha off" : "";
        ASSERT_EQ(std::system(("convert -size 64x64 -depth 8 rgba:" + raw + alpha + " -define dds:compression=" +
                               compression + " " + dds + " >/dev/null 2>&1")
                                  .c_str()),
                  0)
            << "ImageMagick's convert (package imagemagick)";
        ASSERT_EQ(std::system(("convert " + dds + "[0] " + png + " >/dev/null 2>&1").c_str()), 0);
        Form->mTile2DClick(nullptr);
        ASSERT_TRUE(OpenAnew(dds));
        ASSERT_TRUE(HeldAsStored(Form->GetTexture())) << "not a full chain, or not taken as stored";
        const TTestImage stored = Frame();
        ASSERT_TRUE(OpenAnew(png));
        EXPECT_TRUE(ImagesMatch(std::string("imagemagick_as_stored_") + compression, Frame(), stored, 1));
        EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
    }
}

TEST_F(GpuTextureWindowTest, ADroppedKtxIsTakenAsAPictureFile)
{
    // Among the files a file manager drops, the KTX 2.0 one is the picture.
    TKtxLayout layout;
    layout.VkFormat = 37;
    layout.Width = 2;
    layout.Height = 2;
    const std::vector<uint8_t> ktx = WriteKtx2(layout, {std::vector<uint8_t>(16, 0x80)});
    const std::string notes = Folder.Write("notes.txt", "not a picture");
    const std::string rock = Folder.Write("rock.ktx2", std::string(ktx.begin(), ktx.end()));
    ASSERT_TRUE(DeliverDrop(Form->glv, "text/uri-list", "file://" + notes + "\r\nfile://" + rock));
    ASSERT_TRUE(WaitUntil([&] { return Form->GetTexture().GetWidth() == 2 && !Form->Pasting(); }));
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
    EXPECT_EQ(CaptionWithoutSeams(), "Texture Tessellon - rock.ktx2 (2 x 2) - RGBA8 - alpha");
}

TEST_F(GpuTextureWindowTest, RefusedAndDamagedFilesSayWhyInABox)
{
    const std::vector<uint8_t> block = SolidBc1Block(0xF800);
    TDdsLayout cube;
    cube.Width = cube.Height = 8;
    cube.Caps2 = 0x200 | 0xFC00;
    TKtxLayout astc;
    astc.VkFormat = 157;
    astc.Width = astc.Height = 8;
    std::vector<uint8_t> cut = WriteDds(TDdsLayout{}, {RepeatBlock(block, 4, 4)});
    cut.resize(cut.size() - 3);
    const struct {
        const char *Name;
        std::vector<uint8_t> Bytes;
        const char *Message;
    } cases[] = {
        {"cube.dds", WriteDds(cube, {RepeatBlock(block, 8, 8)}), "Cube maps are not shown"},
        {"astc.ktx2", WriteKtx2(astc, {std::vector<uint8_t>(64, 0)}), "ASTC textures are not shown"},
        {"cut.dds", cut, "Invalid bitmap in the file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        Form->OpenFile(Folder.Write(c.Name, std::string(c.Bytes.begin(), c.Bytes.end())));
        ASSERT_TRUE(WaitUntil([&] { return !Messages.empty(); }));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.Message});
        EXPECT_EQ(Form->GetTexture().GetWidth(), 32u);
    }
}

} // namespace
