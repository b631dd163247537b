// sRGB Filtering switched with a large picture shown: the click returns before the texture's
// levels are built, and the texture takes the new choice's levels a little later.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MainFixture.h"
#include "support/BmpFile.h"
#include "support/TempFolder.h"
#include "support/TexturePixels.h"
#include "texture/ColourRemake.h"

namespace {

class SrgbRemakeTest : public MainTest {
protected:
    // The red of a texel of level 1 of the texture shown.
    int LevelOneRed()
    {
        EXPECT_TRUE(Form->glv->MakeCurrent());
        return int(TextureImage(Form->GetTexture(), 1).Rgb(5, 7) >> 16);
    }

    TTempFolder Folder;
};

// A one-pixel black and white checker halves to 188 in light and to 128 as
// values; one side over RemakeAtOnceTexels.
TEST_F(SrgbRemakeTest, ALargeTextureIsRemadeAfterTheClickReturns)
{
    constexpr int side = 2048;
    static_assert(uint64_t(side) * side > RemakeAtOnceTexels);
    ShowFirstFrame(160, 120);
    std::vector<uint32_t> checker(size_t(side) * side);
    for (size_t i = 0; i < checker.size(); ++i)
        checker[i] = ((i % side) + (i / side)) % 2 ? 0xFFFFFF : 0x000000;
    Form->OpenFile(Folder.Write("checker.bmp", EncodeBmp24(side, side, checker)));
    ASSERT_TRUE(WaitUntil([&] { return Form->GetTexture().GetWidth() == uint32_t(side); }, 60000));
    EXPECT_NEAR(LevelOneRed(), 188, 2);

    for (const int expected : {128, 188}) {
        SCOPED_TRACE(expected);
        const uint64_t revision = Form->GetTexture().GetRevision();
        Form->mSrgbFilteringClick(nullptr);
        // Nothing is built on the window's thread during the click.
        EXPECT_EQ(Form->GetTexture().GetRevision(), revision);
        ASSERT_TRUE(WaitUntil([&] { return Form->GetTexture().GetRevision() != revision; }, 60000));
        EXPECT_NEAR(LevelOneRed(), expected, 2);
        EXPECT_TRUE(TextureFollowsSrgbChoice(Form->GetTexture()));
        EXPECT_EQ(Form->GetTexture().GetWidth(), uint32_t(side));
        // The window draws the new texture.
        EXPECT_EQ(Frame().Width, 160);
    }
}

} // namespace
