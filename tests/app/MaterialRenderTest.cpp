// The command line on a material: --render lights the set found beside any of its maps, with the
// light, the green convention and lighting as asked; --seams reports every map of the set once.
#include <gtest/gtest.h>

#include <string>

#include "support/Image.h"
#include "support/PngFile.h"
#include "support/TempFolder.h"
#include "support/ToolRun.h"

namespace {

// A flat grey albedo and a normal map leaning 37 degrees to +x.
constexpr uint32_t Grey = 0x808080, LeanRight = 0xCC80E6;

class MaterialRenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WritePng(Folder / "stone_albedo.png", TTestImage(16, 16, Grey)));
        ASSERT_TRUE(WritePng(Folder / "stone_normal.png", TTestImage(16, 16, LeanRight)));
    }

    // The middle pixel of the frame drawn from the normal map with these options.
    uint32_t Rendered(std::vector<std::string> options, const std::string &input = "stone_normal.png")
    {
        const std::string out = Folder / "frame.png";
        std::vector<std::string> args = {"--render", out, "--size", "32x32"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(Folder / input);
        const TToolRun run = RunTool(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        return ReadPngFile(out).Rgb(16, 16);
    }

    TTempFolder Folder;
};

int GreenOf(uint32_t rgb) { return int((rgb >> 8) & 0xFF); }

TEST_F(MaterialRenderTest, TheMaterialIsLitAsAsked)
{
    // Lit by default: the set has a normal map.
    const uint32_t fromLeft = Rendered({});
    const uint32_t fromRight = Rendered({"--light", "0,35"});
    const uint32_t fromBehind = Rendered({"--light", "180,35"});
    EXPECT_GT(GreenOf(fromRight), GreenOf(fromLeft) + 20);
    EXPECT_GT(GreenOf(fromRight), GreenOf(fromBehind) + 40);
    EXPECT_EQ(Rendered({"--light", "0,35"}, "stone_albedo.png"), fromRight);
    EXPECT_EQ(Rendered({"--lit", "off"}), Grey);
    // The map leans along x only: green up or down makes no difference;
    // lit from the top, neither does it.
    EXPECT_EQ(Rendered({"--light", "0,35", "--normal-y", "down"}), fromRight);

    // A normal map saved green down: named so, read so; told otherwise, not.
    ASSERT_TRUE(WritePng(Folder / "tilted_albedo.png", TTestImage(16, 16, Grey)));
    ASSERT_TRUE(WritePng(Folder / "tilted_normaldx.png", TTestImage(16, 16, 0x8033E6))); // leans -y on file
    const uint32_t dxFromTop = Rendered({"--light", "90,35"}, "tilted_albedo.png");
    const uint32_t upFromTop = Rendered({"--light", "90,35", "--normal-y", "up"}, "tilted_albedo.png");
    EXPECT_GT(GreenOf(dxFromTop), GreenOf(upFromTop) + 40);
}

TEST_F(MaterialRenderTest, AMapThatCannotBeReadIsNamedAndTheRestDrawn)
{
    ASSERT_TRUE(WritePng(Folder / "stone_rough.png", TTestImage(12, 12, Grey)));
    const std::string out = Folder / "frame.png";
    const TToolRun run = RunTool({"--render", out, "--size", "32x32", "--lit", "off", Folder / "stone_albedo.png"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "tessellon: " + (Folder / "stone_albedo.png") +
                           ": roughness not shown: Bitmap size is not power of two\n");
    EXPECT_EQ(ReadPngFile(out).Rgb(16, 16), Grey);
}

TEST_F(MaterialRenderTest, SeamsAreReportedForEachMapOnce)
{
    const std::string albedo = Folder / "stone_albedo.png", normal = Folder / "stone_normal.png";
    const TToolRun lines = RunTool({"--seams", normal, albedo});
    EXPECT_EQ(lines.Status, 0) << lines.Err;
    EXPECT_EQ(lines.Out, albedo + "\t1.00\t1.00\t1.00\n" + normal + "\t1.00\t1.00\t1.00\n");
    const TToolRun json = RunTool({"--seams", "--json", normal});
    EXPECT_EQ(json.Status, 0) << json.Err;
    EXPECT_EQ(json.Out, "[\n  {\"file\": \"" + albedo +
                            "\", \"map\": \"albedo\", \"x\": 1.00, \"y\": 1.00, \"repetition\": 1.00},\n"
                            "  {\"file\": \"" + normal +
                            "\", \"map\": \"normal\", \"x\": 1.00, \"y\": 1.00, \"repetition\": 1.00}\n]\n");
}

} // namespace
