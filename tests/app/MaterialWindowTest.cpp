// A material in the window: opened from its normal map, named in the title with the map left
// out, lit by default, relit when the normal map is saved, each map reloaded on its own, and
// one map shown alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "support/BmpFile.h"
#include "support/TempFolder.h"
#include "support/TexturePixels.h"

namespace {

namespace fs = std::filesystem;

std::string SolidBmp(int width, int height, uint32_t rgb)
{
    return EncodeBmp24(width, height, std::vector<uint32_t>(size_t(width) * size_t(height), rgb));
}

// Normals leaning 37 degrees to -x and to +x, green up: the light starts at
// the upper left, so the first faces it and the second turns away.
constexpr uint32_t LeanLeft = 0x3380E6, LeanRight = 0xCC80E6;

class MaterialWindowTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowFirstFrame(160, 120);
    }
    uint32_t Shown() { return Frame().Rgb(80, 60); }
    static int Green(uint32_t rgb) { return int((rgb >> 8) & 0xFF); }

    TTempFolder Folder;
};

TEST_F(MaterialWindowTest, ASetOpensFromOneMapAndEachMapReloadsOnItsOwn)
{
    Folder.Write("bricks_albedo.bmp", SolidBmp(16, 16, 0x808080));
    const std::string normal = Folder.Write("bricks_normal.bmp", SolidBmp(16, 16, LeanRight));
    Folder.Write("bricks_roughness.bmp", SolidBmp(8, 8, 0x999999));
    Folder.Write("bricks_height.bmp", SolidBmp(12, 12, 0x808080));
    Folder.Write("walls_ao.bmp", SolidBmp(16, 16, 0x000000));
    const CMaterialMaps &material = Form->GetMaterial();

    Form->OpenFile(normal);
    const std::string named = "Texture Tessellon - bricks (albedo, normal, roughness) (16 x 16) - height not shown: "
                              "Bitmap size is not power of two";
    ASSERT_TRUE(WaitUntil([&] { return CaptionWithoutSeams() == named && material.Loaded(mkRoughness); }))
        << CaptionWithoutSeams();
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
    EXPECT_TRUE(Form->GetPreviewState().Lit);
    EXPECT_NE(Form->Caption().find(" - seam x "), std::string::npos);
    const uint32_t away = Shown();

    // The normal map saved leaning the other way: the view is relit, the
    // other maps are not read again.
    const uint64_t albedoRevision = Form->GetTexture().GetRevision();
    const uint64_t roughnessRevision = material.Map(mkRoughness).GetRevision();
    const std::string saved = Folder.Write(".bricks_normal.bmp.new", SolidBmp(16, 16, LeanLeft));
    fs::rename(saved, normal);
    ASSERT_TRUE(WaitUntil([&] { return Green(Shown()) > Green(away) + 20; })) << std::hex << away;
    EXPECT_EQ(Form->GetTexture().GetRevision(), albedoRevision);
    EXPECT_EQ(material.Map(mkRoughness).GetRevision(), roughnessRevision);

    // The roughness map saved at another size reloads alone.
    const uint64_t normalRevision = material.Map(mkNormal).GetRevision();
    Folder.Write("bricks_roughness.bmp", SolidBmp(32, 32, 0x333333));
    ASSERT_TRUE(WaitUntil([&] { return material.Map(mkRoughness).GetWidth() == 32u; }));
    EXPECT_EQ(Form->GetTexture().GetRevision(), albedoRevision);
    EXPECT_EQ(material.Map(mkNormal).GetRevision(), normalRevision);

    // A save that cannot be used keeps the map and says so in the title only.
    Folder.Write("bricks_normal.bmp", "half a picture");
    ASSERT_TRUE(WaitUntil([&] {
        return CaptionWithoutSeams().find("normal not reloaded: Invalid bitmap in the file") != std::string::npos;
    })) << CaptionWithoutSeams();
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
    EXPECT_EQ(material.Map(mkNormal).GetRevision(), normalRevision);

    // The map left out comes in at its next good save.
    Folder.Write("bricks_height.bmp", SolidBmp(16, 16, 0x808080));
    ASSERT_TRUE(WaitUntil([&] {
        return CaptionWithoutSeams().rfind("Texture Tessellon - bricks (albedo, normal, roughness, height) (16 x 16) - "
                                           "normal not reloaded: ",
                                           0) == 0;
    })) << CaptionWithoutSeams();

    // Show Map: the normal map alone and unlit (key 5), 4 back to the material.
    Form->mShowNormalClick(nullptr);
    EXPECT_EQ(Shown(), LeanLeft);
    Form->mShowAlbedoClick(nullptr);
    EXPECT_EQ(Form->GetPreviewState().ShowMap, -1);
    Form->mShowAlbedoClick(nullptr);
    EXPECT_EQ(Shown(), 0x808080u);
    Form->mShowAlbedoClick(nullptr);
    // Lighting off: the albedo as stored.
    Form->mLitClick(nullptr);
    EXPECT_EQ(Shown(), 0x808080u);
}

TEST_F(MaterialWindowTest, ADamagedAlbedoIsNamedInTheTitleAndComesInAtItsNextSave)
{
    Folder.Write("stone_albedo.bmp", "half a picture");
    Folder.Write("stone_normal.bmp", SolidBmp(16, 16, LeanRight));
    Form->OpenFile(Folder / "stone_albedo.bmp");
    const std::string named = "Texture Tessellon - stone (normal) (16 x 16) - albedo not shown: Invalid bitmap in the file";
    ASSERT_TRUE(WaitUntil([&] { return CaptionWithoutSeams() == named; })) << CaptionWithoutSeams();
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
    // A grey stands in for it, lit.
    const uint32_t grey = Shown();
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF) << std::hex << grey;

    Folder.Write("stone_albedo.bmp", SolidBmp(16, 16, 0x2060A0));
    ASSERT_TRUE(WaitUntil([&] { return CaptionWithoutSeams() == "Texture Tessellon - stone (albedo, normal) (16 x 16)"; }))
        << CaptionWithoutSeams();
    Form->mLitClick(nullptr);
    EXPECT_EQ(Shown(), 0x2060A0u);
}

TEST_F(MaterialWindowTest, APictureWithoutSuffixShowsAsBeforeAndASetWithoutAlbedoIsLitGrey)
{
    Folder.Write("bricks_normal.bmp", SolidBmp(16, 16, LeanRight));
    Form->OpenFile(Folder.Write("bricks.bmp", SolidBmp(16, 16, 0x404040)));
    ASSERT_TRUE(WaitUntil([&] { return CaptionWithoutSeams() == "Texture Tessellon - bricks.bmp (16 x 16)"; }))
        << CaptionWithoutSeams();
    EXPECT_FALSE(Form->GetMaterial().Active());
    EXPECT_FALSE(Form->GetPreviewState().Lit);
    EXPECT_EQ(Shown(), 0x404040u);

    // A set without an albedo: a grey stands in for it, lit.
    Form->OpenFile(Folder / "bricks_normal.bmp");
    ASSERT_TRUE(WaitUntil([&] { return CaptionWithoutSeams() == "Texture Tessellon - bricks (normal) (16 x 16)"; }))
        << CaptionWithoutSeams();
    EXPECT_TRUE(Form->GetPreviewState().Lit);
    const uint32_t lit = Shown();
    EXPECT_EQ(lit & 0xFF, (lit >> 8) & 0xFF) << std::hex << lit;
    EXPECT_NE(lit, 0x404040u);
}

// The window filters colour in light; a map is data. A one-pixel checker
// of 0 and 255 halves to 188 as light but to the plain mean of its values
// as data: a normal map averaged in light would lean every distant normal.
TEST_F(MaterialWindowTest, TheMapsLevelsAreThePlainMeanOfTheirValues)
{
    std::vector<uint32_t> checker(16 * 16);
    for (size_t i = 0; i < checker.size(); ++i)
        checker[i] = ((i % 16) + (i / 16)) % 2 ? 0xFFFFFF : 0x000000;
    Folder.Write("tiles_albedo.bmp", EncodeBmp24(16, 16, checker));
    Folder.Write("tiles_roughness.bmp", EncodeBmp24(16, 16, checker));
    Form->OpenFile(Folder.Write("tiles_normal.bmp", EncodeBmp24(16, 16, checker)));
    const CMaterialMaps &material = Form->GetMaterial();
    ASSERT_TRUE(WaitUntil([&] {
        return CaptionWithoutSeams() == "Texture Tessellon - tiles (albedo, normal, roughness) (16 x 16)";
    })) << CaptionWithoutSeams();

    ASSERT_TRUE(Form->glv->MakeCurrent());
    const TTestImage albedo = TextureImage(Form->GetTexture(), 1);
    EXPECT_NEAR(int(albedo.Rgb(3, 5) & 0xFF), 188, 2) << "the colour is not filtered in light";
    for (const TMapKind kind : {mkNormal, mkRoughness}) {
        const TTestImage level = TextureImage(material.Map(kind), 1);
        ASSERT_EQ(level.Width, 8) << MapKindName(kind);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_NEAR(int(level.Rgb(x, y) & 0xFF), 128, 1) << MapKindName(kind) << " at " << x << ", " << y;
    }
}

} // namespace
