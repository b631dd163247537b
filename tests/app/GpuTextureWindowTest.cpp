// GPU texture files opened in the window: the texture holds the file's own mip levels and the
// floor samples them, the title names how the file stores its texels, refusals come in a box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "platform/DropTarget.h"
#include "support/GpuTextureFiles.h"
#include "support/PngFile.h"
#include "support/TempFolder.h"
#include "support/TexturePixels.h"
#include "support/ToolRun.h"

namespace {

class GpuTextureWindowTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowFirstFrame(160, 120);
    }

    bool OpenAndWait(const std::string &Path, uint32_t Width, uint32_t Height)
    {
        Form->OpenFile(Path);
        return WaitUntil([&] {
            return Form->GetTexture().GetWidth() == Width && Form->GetTexture().GetHeight() == Height && !Form->Pasting();
        });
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
    // 64 x 64 in BC1: level 0 red, 1 green, 2 blue, 3 white; the three
    // levels below are the tool's, built from the white one. A chain built
    // from level 0 would be red all the way down.
    std::vector<std::vector<uint8_t>> levels;
    const uint16_t colours[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (int i = 0; i < 4; ++i)
        levels.push_back(RepeatBlock(SolidBc1Block(colours[i]), 64u >> i, 64u >> i));
    TDdsLayout layout;
    layout.Width = layout.Height = 64;
    const std::string path = Folder.Write("levels.dds", [&] {
        const std::vector<uint8_t> bytes = WriteDds(layout, levels);
        return std::string(bytes.begin(), bytes.end());
    }());
    ASSERT_TRUE(OpenAndWait(path, 64, 64));
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
    EXPECT_EQ(CaptionWithoutSeams(), "Texture Tessellon - levels.dds (64 x 64) - BC1 + file mipmaps");

    const CTexture &texture = Form->GetTexture();
    const uint32_t expected[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    for (int level = 0; level < 7; ++level)
        EXPECT_TRUE(LevelIs(texture, level, expected[level])) << "level " << level;

    // On the floor the far rows sample the small levels: their colours show
    // there, and only red near the camera.
    Form->mTileFloorClick(nullptr);
    const TTestImage frame = Frame();
    int red = 0, other = 0;
    for (int y = 0; y < frame.Height; ++y)
        for (int x = 0; x < frame.Width; ++x) {
            const uint32_t c = frame.Rgb(x, y);
            const int r = int(c >> 16), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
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
    EXPECT_NE(seams.Out.find("levels.dds"), std::string::npos) << seams.Out;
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
