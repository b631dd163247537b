// Tests of the seam and repetition heat: only texels beside a seam or in a region that stands out
// are tinted, large textures get a banded picture, and a paste shows its scores and heat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainFixture.h"
#include "app/preview/SeamHeat.h"
#include "app/preview/TextureHeat.h"
#include "support/GLContextTest.h"

namespace {

// A ramp across: every column a step brighter, so the wrap from the last
// column back to the first is the one big step.
uint32_t RampAcross(int x, int) { return uint32_t(x * 16) * 0x010101u; }

std::vector<uint8_t> RampPixels(int width, int height)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                rgb.push_back(uint8_t(RampAcross(x, y)));
    return rgb;
}

TEST(SeamHeatPictureTest, OnlyTheTexelsBesideASeamAreTinted)
{
    const std::vector<uint8_t> rgb = RampPixels(16, 8);
    const TSeamHeatPicture picture = MakeSeamHeatPicture(MeasureSeams(rgb.data(), 16, 8, 3, 1), 16, 8);
    ASSERT_EQ(picture.Width, 16u);
    ASSERT_EQ(picture.Height, 8u);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t alpha = picture.Alpha[y * 16 + x];
            if (x == 0 || x == 15)
                EXPECT_GT(alpha, 128) << x << ", " << y;
            else
                EXPECT_EQ(alpha, 0) << "no seam across the rows: " << x << ", " << y;
        }
}

TEST(SeamHeatPictureTest, LargeTexturesGetABandedPicture)
{
    TSeamScore score;
    score.AcrossEdge.Difference.assign(8192, 0);
    score.AcrossEdge.Difference[8191] = 765; // one seam pixel on the last row
    score.AcrossEdge.FullScale = 765;
    score.DownEdge.FullScale = 765;
    const TSeamHeatPicture picture = MakeSeamHeatPicture(score, 2, 8192);
    ASSERT_EQ(picture.Height, TSeamHeatPicture::MaxSide);
    EXPECT_EQ(picture.Alpha[(TSeamHeatPicture::MaxSide - 1) * 2], 255);
    EXPECT_EQ(picture.Alpha[0], 0);
}

class TextureHeatTest : public GLContextTest {};

// The heat texture follows the texture: made once for each texture, only
// while the heat is on, and none for a texture without scores.
TEST_F(TextureHeatTest, MadeOncePerTextureWhileTheHeatIsOn)
{
    const std::vector<uint8_t> rgb = RampPixels(16, 8);
    const TSeamScore score = MeasureSeams(rgb.data(), 16, 8, 3, 1);
    CTexture texture;
    texture.UploadPixels(16, 8, false, false, rgb.data());
    CTextureHeat heat;
    heat.Update(false, texture, &score);
    EXPECT_EQ(heat.GetId(), 0u) << "made with the heat off";
    heat.Update(true, texture, &score);
    const uint32_t made = heat.GetId();
    ASSERT_NE(made, 0u);
    EXPECT_TRUE(glIsTexture(made));
    heat.Update(true, texture, nullptr);
    EXPECT_EQ(heat.GetId(), made) << "made again for the same texture";

    // A new texture without scores (the placeholder): the old heat stays
    // while the heat is off, and goes at the first update with it on.
    texture.UploadPixels(16, 8, false, false, rgb.data());
    heat.Update(false, texture, nullptr);
    EXPECT_EQ(heat.GetId(), made);
    heat.Update(true, texture, nullptr);
    EXPECT_EQ(heat.GetId(), 0u);
    EXPECT_FALSE(glIsTexture(made));

    texture.UploadPixels(16, 8, false, false, rgb.data());
    heat.Update(true, texture, &score);
    EXPECT_NE(heat.GetId(), 0u);
    heat.Release();
    EXPECT_EQ(heat.GetId(), 0u);
    texture.Release();
}

class SeamScoreWindowTest : public MainTest {};

TEST_F(SeamScoreWindowTest, APasteShowsItsScoreInTheTitleAndAboutAndHeatTintsItsSeam)
{
    EXPECT_EQ(Form->Caption(), "Texture Tessellon") << "the placeholder has no score";
    Fake.Offer(16, 16, RampAcross);
    ASSERT_TRUE(Paste());
    const std::string caption = Form->Caption();
    const std::string head = "Texture Tessellon - seam x ";
    ASSERT_EQ(caption.substr(0, head.size()), head);
    EXPECT_GT(std::stod(caption.substr(head.size())), 10.0);
    EXPECT_EQ(caption.substr(caption.size() - 19), ", y 1.0, repeat 1.0") << caption;
    Form->mAboutClick(nullptr);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].Text.find("Seam score of this texture: across "), std::string::npos);

    ShowAt(200, 100);
    if (HasFatalFailure())
        return;
    const TTestImage plain = Frame();
    Form->mSeamHeatClick(nullptr);
    const TTestImage heat = Frame();
    // The tile whose corner is the middle of the client area.
    const int left = 100, top = 50;
    for (int y = top; y < top + 16; ++y) {
        EXPECT_GT(heat.Rgb(left, y) >> 16, plain.Rgb(left, y) >> 16) << "first column, row " << y;
        EXPECT_LT(heat.Rgb(left, y) & 0xFF, (plain.Rgb(left, y) & 0xFF) + 1) << "tinted red, not lighter";
        EXPECT_GT(heat.Rgb(left + 15, y) >> 16, plain.Rgb(left + 15, y) >> 16) << "last column, row " << y;
        for (int x = left + 1; x < left + 15; ++x)
            EXPECT_EQ(heat.Rgb(x, y), plain.Rgb(x, y)) << x << ", " << y;
    }
}

// A grey tile with one bright blotch: the region that makes its repetition
// visible, and the only one the repetition heat tints.
uint32_t GreyWithBlotch(int x, int y) { return x >= 8 && x < 16 && y >= 8 && y < 16 ? 0xF0F0F0u : 0x606060u; }

TEST_F(SeamScoreWindowTest, RepetitionHeatTintsOnlyTheRegionThatStandsOut)
{
    Fake.Offer(64, 64, GreyWithBlotch);
    ASSERT_TRUE(Paste());
    ShowAt(256, 128);
    if (HasFatalFailure())
        return;
    const TTestImage plain = Frame();
    Form->mRepetitionHeatClick(nullptr);
    const TTestImage heat = Frame();
    Form->mSeamHeatClick(nullptr);
    const TTestImage both = Frame();
    // The tile whose corner is the middle of the client area.
    const int left = 128, top = 64;
    struct TSpot {
        const char *Name;
        int X, Y;
        bool Tinted;
    };
    for (const TSpot &spot : {TSpot{"blotch", 12, 12, true}, TSpot{"far corner", 44, 44, false},
                              TSpot{"far edge", 60, 30, false}}) {
        const uint32_t before = plain.Rgb(left + spot.X, top + spot.Y), after = heat.Rgb(left + spot.X, top + spot.Y);
        if (spot.Tinted) {
            EXPECT_LT(after >> 16, (before >> 16) - 40) << spot.Name << ": tinted blue, so less red";
            EXPECT_GE(after & 0xFF, (before & 0xFF) - 8) << spot.Name;
        } else {
            EXPECT_EQ(after, before) << spot.Name;
        }
        // The tile has no seam: the seam heat adds nothing over it.
        EXPECT_EQ(both.Rgb(left + spot.X, top + spot.Y), after) << spot.Name << " with the seam heat on too";
    }
}

} // namespace
