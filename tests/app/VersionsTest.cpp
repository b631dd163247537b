// The window's versions: the picture a new one replaced kept as the previous version, Show
// Previous and Difference on its frames, their refusals, Reset, and the scores the title keeps.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "MainFixture.h"
#include "app/window/AboutBox.h"

namespace {

constexpr int ClientWidth = 160, ClientHeight = 120;

// Two versions of an 8 x 8 picture: the second changes four texels, up and
// down, one channel or all, one so far that four times the change saturates.
uint32_t First(int x, int y) { return (uint32_t(x * 20 + 10) << 16) | (uint32_t(y * 20 + 10) << 8) | 0x80u; }

uint32_t Second(int x, int y)
{
    const uint32_t c = First(x, y);
    if (x == 5 && y == 2)
        return c + 0x0A0000; // red up 10
    if (x == 6 && y == 2)
        return c - 0x001E00; // green down 30
    if (x == 5 && y == 3)
        return c + 0x000064; // blue up 100: 400, shown as 255
    if (x == 6 && y == 3)
        return c - 0x010101; // every channel down 1
    return c;
}

// Four times the difference per channel, clamped: what Difference shows.
uint32_t Difference(int x, int y)
{
    const uint32_t a = First(x, y), b = Second(x, y);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        out |= uint32_t(std::min(4 * d, 255)) << shift;
    }
    return out;
}

// The 2D frame at scale 1 of a Size x Size texture: a block of 4 x 4 tiles
// about the middle of the client area, each texel on its own pixel.
TTestImage Frame2D(int Size, const std::function<uint32_t(int, int)> &Texel)
{
    const int left = ClientWidth / 2 - 2 * Size, top = ClientHeight / 2 - 2 * Size;
    TTestImage image(ClientWidth, ClientHeight, 0x000000);
    for (int y = top; y < top + 4 * Size; ++y)
        for (int x = left; x < left + 4 * Size; ++x)
            image.SetRgb(x, y, Texel((x - left) % Size, (y - top) % Size));
    return image;
}

uint32_t Flat(int, int) { return 0x808080; }
// Columns climbing by 30: the wrap edge jumps back by 210, a seam across.
uint32_t Ramp(int x, int) { return (uint32_t(x * 30) << 16) | 0x8080u; }

class VersionsTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowFirstFrame(ClientWidth, ClientHeight);
    }

    void PasteOf(int Size, const std::function<uint32_t(int, int)> &Colour)
    {
        Fake.Offer(Size, Size, Colour);
        ASSERT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
    }

    bool EndsWith(const std::string &Tail) const
    {
        const std::string caption = Form->Caption();
        return caption.size() >= Tail.size() && caption.compare(caption.size() - Tail.size(), Tail.size(), Tail) == 0;
    }

    bool Checked(TMenuItem *Item)
    {
        Form->PopupMenu1Popup(nullptr);
        return Item->Checked();
    }
};

TEST_F(VersionsTest, ShowPreviousAndDifferenceShowTheTwoLastPictures)
{
    PasteOf(8, First);
    // The placeholder is no version: nothing to show yet.
    EXPECT_FALSE(Form->GetPrevious().Held());
    Form->mShowPreviousClick(nullptr);
    EXPECT_FALSE(Form->GetPreviewState().ShowPrevious);
    EXPECT_TRUE(EndsWith(" - no previous version")) << Form->Caption();

    PasteOf(8, Second);
    ASSERT_TRUE(Form->GetPrevious().Held());
    EXPECT_NE(Form->GetPrevious().GetTexture().GetId(), Form->GetTexture().GetId());
    EXPECT_FALSE(EndsWith("no previous version")) << "a new version clears the note: " << Form->Caption();
    EXPECT_TRUE(ImagesMatch("versions_current", Frame2D(8, Second), Frame()));

    Form->mShowPreviousClick(nullptr);
    EXPECT_TRUE(Checked(Form->mShowPrevious));
    EXPECT_TRUE(EndsWith(" - previous")) << Form->Caption();
    EXPECT_TRUE(ImagesMatch("versions_previous", Frame2D(8, First), Frame()));

    Form->mShowPreviousClick(nullptr);
    EXPECT_FALSE(Checked(Form->mShowPrevious));
    EXPECT_EQ(Form->Caption().find(" - previous"), std::string::npos) << Form->Caption();
    EXPECT_TRUE(ImagesMatch("versions_current_again", Frame2D(8, Second), Frame()));

    Form->mDifferenceClick(nullptr);
    EXPECT_TRUE(Checked(Form->mDifference));
    EXPECT_TRUE(EndsWith(" - difference")) << Form->Caption();
    EXPECT_TRUE(ImagesMatch("versions_difference", Frame2D(8, Difference), Frame()));

    // One view at a time: Show Previous takes over from Difference.
    Form->mShowPreviousClick(nullptr);
    EXPECT_FALSE(Checked(Form->mDifference));
    EXPECT_TRUE(ImagesMatch("versions_previous_after_difference", Frame2D(8, First), Frame()));

    // A new version turns Show Previous off, and the one it replaced is the
    // previous version now; the one before is given back.
    const uint32_t oldest = Form->GetPrevious().GetTexture().GetId();
    PasteOf(8, First);
    EXPECT_FALSE(Form->GetPreviewState().ShowPrevious);
    EXPECT_FALSE(Checked(Form->mShowPrevious));
    EXPECT_EQ(Form->Caption().find(" - previous"), std::string::npos) << Form->Caption();
    Form->glv->MakeCurrent();
    EXPECT_TRUE(WaitUntil([&] { return !glIsTexture(oldest); })) << "only one previous version is held";
    Form->mShowPreviousClick(nullptr);
    EXPECT_TRUE(ImagesMatch("versions_previous_is_second", Frame2D(8, Second), Frame()));
}

TEST_F(VersionsTest, VersionsOfDifferentSizesHaveNoDifference)
{
    PasteOf(8, First);
    PasteOf(16, First);
    Form->mDifferenceClick(nullptr);
    EXPECT_FALSE(Form->GetPreviewState().Difference);
    EXPECT_TRUE(EndsWith(" - no difference: the versions differ in size (16 x 16 and 8 x 8)")) << Form->Caption();
    EXPECT_TRUE(ImagesMatch("sizes_refused_shows_current", Frame2D(16, First), Frame()));

    // Show Previous shows the smaller one at its own size; a refused
    // difference leaves it on.
    Form->mShowPreviousClick(nullptr);
    EXPECT_TRUE(ImagesMatch("sizes_previous", Frame2D(8, First), Frame()));
    Form->mDifferenceClick(nullptr);
    EXPECT_TRUE(Form->GetPreviewState().ShowPrevious);
    EXPECT_TRUE(EndsWith(" - previous")) << Form->Caption();

    // Difference stays on while new versions keep the size, and goes off,
    // saying why, when one does not.
    PasteOf(16, First);
    Form->mDifferenceClick(nullptr);
    ASSERT_TRUE(Form->GetPreviewState().Difference);
    EXPECT_TRUE(ImagesMatch("sizes_same_no_difference", Frame2D(16, [](int, int) { return 0u; }), Frame()));
    PasteOf(16, Flat);
    EXPECT_TRUE(Form->GetPreviewState().Difference);
    PasteOf(8, Flat);
    EXPECT_FALSE(Form->GetPreviewState().Difference);
    EXPECT_TRUE(EndsWith(" - no difference: the versions differ in size (8 x 8 and 16 x 16)")) << Form->Caption();
}

TEST_F(VersionsTest, ARefusedPictureLeavesBothVersionsAsTheyWere)
{
    PasteOf(8, First);
    PasteOf(8, Second);
    Form->mDifferenceClick(nullptr);
    const uint32_t current = Form->GetTexture().GetId(), previous = Form->GetPrevious().GetTexture().GetId();
    const std::string caption = Form->Caption();

    Fake.Offer(100, 64, First);
    EXPECT_FALSE(Paste());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Bitmap size is not power of two"});
    EXPECT_EQ(Form->GetTexture().GetId(), current);
    EXPECT_EQ(Form->GetPrevious().GetTexture().GetId(), previous);
    EXPECT_TRUE(Form->GetPreviewState().Difference);
    EXPECT_EQ(Form->Caption(), caption);
    EXPECT_TRUE(ImagesMatch("refused_keeps_difference", Frame2D(8, Difference), Frame()));
    Form->mShowPreviousClick(nullptr);
    EXPECT_TRUE(ImagesMatch("refused_keeps_previous", Frame2D(8, First), Frame()));
}

TEST_F(VersionsTest, ResetTurnsTheViewsOffAndKeepsThePrevious)
{
    PasteOf(8, First);
    PasteOf(8, Second);
    for (const bool difference : {false, true}) {
        if (difference)
            Form->mDifferenceClick(nullptr);
        else
            Form->mShowPreviousClick(nullptr);
        ASSERT_TRUE(Form->GetPreviewState().Difference || Form->GetPreviewState().ShowPrevious);
        Form->mScaleUpClick(nullptr);
        Form->mResetClick(nullptr);
        EXPECT_EQ(Form->GetPreviewState(), TPreviewState{});
        EXPECT_FALSE(EndsWith(" - previous") || EndsWith(" - difference")) << Form->Caption();
        EXPECT_TRUE(Form->GetPrevious().Held());
        EXPECT_TRUE(ImagesMatch("reset_shows_current", Frame2D(8, Second), Frame()));
    }
    Form->mShowPreviousClick(nullptr);
    EXPECT_TRUE(ImagesMatch("reset_previous_still_there", Frame2D(8, First), Frame()));
}

TEST_F(VersionsTest, TheTitleAndAboutKeepTheScoreOfTheVersionBefore)
{
    PasteOf(8, Flat);
    PasteOf(8, Ramp);
    // x moved from 1.0 to 7.0; y stayed at 1.0 and says nothing more.
    EXPECT_TRUE(EndsWith(" - seam x 7.0 (was 1.0), y 1.0, repeat 1.0")) << Form->Caption();
    Form->mAboutClick(nullptr);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].Text.find("across 7.0, down 1.0"), std::string::npos) << Messages[0].Text;
    EXPECT_NE(Messages[0].Text.find("\r\n\r\nSeam score of the previous version: across 1.0, down 1.0."),
              std::string::npos)
        << Messages[0].Text;

    // The same picture again: nothing moved, so no "was".
    PasteOf(8, Ramp);
    EXPECT_TRUE(EndsWith(" - seam x 7.0, y 1.0, repeat 1.0")) << Form->Caption();
}

// Seam Heat on the previous version shows that version's seams: the ramp's
// wrap edge lights up, while the flat current version has none to show.
TEST_F(VersionsTest, SeamHeatFollowsTheVersionShown)
{
    PasteOf(8, Ramp);
    PasteOf(8, Flat);
    Form->mSeamHeatClick(nullptr);
    EXPECT_TRUE(ImagesMatch("heat_current_flat", Frame2D(8, Flat), Frame()));
    Form->mShowPreviousClick(nullptr);
    const TTestImage heated = Frame();
    Form->mSeamHeatClick(nullptr);
    const TTestImage plain = Frame();
    EXPECT_TRUE(ImagesMatch("heat_previous_plain", Frame2D(8, Ramp), plain));
    int tinted = 0;
    for (int y = 0; y < ClientHeight; ++y)
        for (int x = 0; x < ClientWidth; ++x)
            tinted += heated.Rgb(x, y) != plain.Rgb(x, y);
    EXPECT_GT(tinted, 0) << "the previous version's seam is not shown";
}

} // namespace
