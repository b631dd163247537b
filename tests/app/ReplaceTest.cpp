// Replacing the picture shown while a new one is built, with the upload worker and without it:
// a newer paste half-way, the window closed half-way, a picture that fails after its texture was
// made; the old picture stays shown and no texture is left behind.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <set>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "support/FeedPictures.h"
#include "support/Image.h"
#include "support/TexturePixels.h"
#include "platform/WorkerGL.h"

namespace {

// Hands out PNG bytes as the system clipboard does, decoded and sent in
// bands on the paste's workers.
class TPngBytesClipboard : public TFakeClipboard {
public:
    explicit TPngBytesClipboard(std::vector<uint8_t> png) : Png(std::move(png)) { OffersBitmap = true; }

    std::shared_ptr<TClipboardImage> TakeImage() override
    {
        auto image = std::make_shared<TClipboardImage>();
        image->NextBytes = [png = Png, given = false](std::vector<uint8_t> &bytes, const std::atomic<bool> &) mutable {
            if (given)
                return false;
            given = true;
            bytes = png;
            return true;
        };
        return image;
    }

private:
    std::vector<uint8_t> Png;
};

uint32_t Gradient(int x, int y) { return (uint32_t(x * 5 & 0xFF) << 16) | (uint32_t(y * 11 & 0xFF) << 8) | 0x40; }

// Run with the upload worker (true) and with the bands uploaded on the
// window's thread, as where no worker context can be made (false).
class ReplaceTest : public MainTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CPictureFeed::UploadWorkerAllowed = GetParam();
        MainTest::SetUp();
        ShowFirstFrame(160, 120);
        if (HasFatalFailure())
            return;
        // The picture shown, which every case replaces.
        Fake.Offer(64, 64, Gradient);
        ASSERT_TRUE(Paste());
        ASSERT_EQ(Form->GetTexture().GetWidth(), 64u);
        EXPECT_EQ(Form->GetFeed().UploadsOffThread(), GetParam()) << Form->GetFeed().WorkerProblem();
        Shown = Form->GetTexture().GetId();
        ASSERT_TRUE(WaitUntil([&] { return LiveTextures() == Kept(); })) << Names(LiveTextures());
    }

    void TearDown() override
    {
        MainTest::TearDown();
        CPictureFeed::UploadWorkerAllowed = true;
    }

    // The textures the window holds: the one shown and the previous version.
    std::set<GLuint> Kept() const
    {
        std::set<GLuint> kept;
        for (GLuint name : {Form->GetTexture().GetId(), Form->GetPrevious().GetTexture().GetId()})
            if (name != 0)
                kept.insert(name);
        return kept;
    }

    // Starts pasting Png and waits until a texture of its own exists beside
    // those the window holds: the new picture is under way.
    void StartPasteUntilItsTextureExists(TPngBytesClipboard &clipboard)
    {
        const std::set<GLuint> before = LiveTextures();
        SetClipboard(&clipboard);
        Form->mPasteClick(Form->mPaste);
        SetClipboard(&Fake);
        ASSERT_TRUE(WaitUntil([&] { return LiveTextures().size() > before.size() || !Form->Pasting(); }, 20000));
        ASSERT_TRUE(Form->Pasting()) << "the picture arrived before it could be interrupted";
        // Half-way the window still shows the old picture, whole.
        EXPECT_EQ(Form->GetTexture().GetId(), Shown);
        EXPECT_TRUE(ImagesMatch("old_kept", ImageFromColours(64, 64, Gradient), TextureImage(Form->GetTexture())));
    }

    // The names alive settle to those the window holds.
    void ExpectNoTextureLeft()
    {
        EXPECT_TRUE(WaitUntil([&] { return LiveTextures() == Kept(); }))
            << "alive: " << Names(LiveTextures()) << "held: " << Names(Kept());
    }

    GLuint Shown = 0;
};

TEST_P(ReplaceTest, ANewerPasteHalfWayLeavesOnlyItsOwnPicture)
{
    TPngBytesClipboard large(PngOf(Noise(2048, 2048, 3)));
    ASSERT_NO_FATAL_FAILURE(StartPasteUntilItsTextureExists(large));
    Fake.Offer(8, 8, [](int, int) { return 0x0000FFu; });
    EXPECT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
    EXPECT_EQ(Form->GetTexture().GetWidth(), 8u);
    EXPECT_TRUE(ImagesMatch("newer", TTestImage(8, 8, 0x0000FF), TextureImage(Form->GetTexture())));
    // The picture replaced is the previous version, not the one abandoned.
    EXPECT_EQ(Form->GetPrevious().GetTexture().GetId(), Shown);
    ExpectNoTextureLeft();
}

TEST_P(ReplaceTest, APictureThatFailsAfterItsTextureWasMadeLeavesTheOldOne)
{
    std::vector<uint8_t> png = PngOf(Noise(2048, 2048, 5));
    png.resize(png.size() / 2);
    TPngBytesClipboard cut(png);
    SetClipboard(&cut);
    EXPECT_FALSE(Paste());
    SetClipboard(&Fake);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Invalid bitmap in the clipboard"});
    EXPECT_EQ(Form->GetTexture().GetId(), Shown);
    EXPECT_TRUE(ImagesMatch("old_after_failure", ImageFromColours(64, 64, Gradient), TextureImage(Form->GetTexture())));
    ExpectNoTextureLeft();
}

TEST_P(ReplaceTest, ClosingHalfWayLeavesNoTexture)
{
    TPngBytesClipboard large(PngOf(Noise(2048, 2048, 7)));
    ASSERT_NO_FATAL_FAILURE(StartPasteUntilItsTextureExists(large));
    TCloseAction action = caHide;
    Form->FormClose(Form, action);
    Form->glv->MakeCurrent();
    EXPECT_EQ(LiveTextures(), std::set<GLuint>()) << Names(LiveTextures());
    EXPECT_TRUE(Messages.empty());
    delete Form;
    Form = nullptr;
    // Nothing is left queued to run against the form that has gone.
    Application->ProcessMessages();
}

// Where the system cannot hold both pictures, the one shown goes before the
// new one is built, rather than the machine swapping; the title says so
// while the new one is under way and once it shows.
TEST_P(ReplaceTest, WhenMemoryIsShortTheOldPictureGoesFirstAndTheTitleSaysSo)
{
    Form->GetFeed().SetFreeMemory([] { return uint64_t(0); });
    TPngBytesClipboard large(PngOf(Noise(1024, 1024, 9)));
    SetClipboard(&large);
    Form->mPasteClick(Form->mPaste);
    SetClipboard(&Fake);
    bool said = false;
    EXPECT_TRUE(WaitUntil([&] {
        said = said || Form->Caption().find("(the picture shown was dropped for memory)...") != std::string::npos;
        return !Form->Pasting();
    }));
    EXPECT_TRUE(said) << "the title never said why the picture went";
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
    EXPECT_EQ(Form->GetTexture().GetWidth(), 1024u);
    EXPECT_NE(Form->Caption().find("previous not kept: dropped for memory"), std::string::npos) << Form->Caption();
    EXPECT_FALSE(Form->GetPrevious().Held());
    ExpectNoTextureLeft();
}

// The window's feeds (a material's maps have one each) share one upload
// worker: two pictures under way at once each reach their own texture, and
// a feed that stops half-way leaves the other's work and the worker alone.
TEST_P(ReplaceTest, TwoFeedsUnderWayAtOnceEachGetTheirOwnPicture)
{
    CTexture other;
    int outcomes = 0;
    std::string problem;
    auto feed = std::make_unique<CPictureFeed>([this] { return Form->glv->MakeCurrent(); }, other);
    feed->Listen([&](const TPictureOutcome &outcome) {
        ++outcomes;
        problem = outcome.Problem;
    });
    auto request = [&](std::vector<uint8_t> png) {
        TPictureRequest r;
        r.Fetch = [png = std::move(png)](const std::atomic<bool> &) {
            TIntakeSource source;
            source.Bytes = png;
            return source;
        };
        feed->Request(std::move(r));
    };
    const TTestImage mine = Noise(1024, 1024, 21), theirs = Noise(1024, 1024, 23);
    request(PngOf(mine));
    TPngBytesClipboard clipboard(PngOf(theirs));
    SetClipboard(&clipboard);
    EXPECT_TRUE(Paste());
    SetClipboard(&Fake);
    ASSERT_TRUE(WaitUntil([&] { return outcomes == 1; }, 20000));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(feed->UploadsOffThread(), GetParam());
    EXPECT_TRUE(ImagesMatch("own_feed", mine, TextureImage(other)));
    EXPECT_TRUE(ImagesMatch("window_feed", theirs, TextureImage(Form->GetTexture())));

    // Stopped half-way through a large picture: the window's feed goes on.
    Shown = Form->GetTexture().GetId();
    const std::set<GLuint> before = LiveTextures();
    request(PngOf(Noise(2048, 2048, 25)));
    ASSERT_TRUE(WaitUntil([&] { return LiveTextures().size() > before.size() || outcomes == 2; }, 20000));
    feed->Stop();
    Form->glv->MakeCurrent();
    other.Release();
    feed.reset();
    Fake.Offer(8, 8, [](int, int) { return 0x00FF00u; });
    EXPECT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
    EXPECT_TRUE(ImagesMatch("after_stop", TTestImage(8, 8, 0x00FF00), TextureImage(Form->GetTexture())));
    ExpectNoTextureLeft();
}

INSTANTIATE_TEST_SUITE_P(Uploads, ReplaceTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "OnTheWorker" : "OnTheWindowsThread");
                         });

// Whether the worker's context can be made is known only on the worker,
// after the first picture's bands may have gone to it: where it cannot, the
// bands come back and the window uploads them itself, and every picture
// after goes that way.
class WorkerWithoutContextTest : public MainTest {
protected:
    void SetUp() override
    {
        CWorkerGL::RefuseContexts = true;
        MainTest::SetUp();
    }
    void TearDown() override
    {
        MainTest::TearDown();
        CWorkerGL::RefuseContexts = false;
    }
};

TEST_F(WorkerWithoutContextTest, ItsBandsComeBackAndThePictureShows)
{
    ShowFirstFrame(160, 120);
    ASSERT_FALSE(HasFatalFailure());
    const TTestImage first = Noise(512, 512, 31);
    TPngBytesClipboard clipboard(PngOf(first));
    SetClipboard(&clipboard);
    EXPECT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
    SetClipboard(&Fake);
    EXPECT_TRUE(ImagesMatch("bands_back", first, TextureImage(Form->GetTexture())));
    EXPECT_FALSE(Form->GetFeed().UploadsOffThread());
    EXPECT_NE(Form->GetFeed().WorkerProblem(), "");

    Fake.Offer(64, 64, Gradient);
    EXPECT_TRUE(Paste()) << testing::PrintToString(MessageTexts());
    EXPECT_TRUE(ImagesMatch("after", ImageFromColours(64, 64, Gradient), TextureImage(Form->GetTexture())));
    std::set<GLuint> kept;
    for (GLuint name : {Form->GetTexture().GetId(), Form->GetPrevious().GetTexture().GetId()})
        if (name != 0)
            kept.insert(name);
    EXPECT_EQ(LiveTextures(), kept) << Names(LiveTextures());
}

} // namespace
