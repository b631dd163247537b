// A picture asked for before the window's GL context is made (a file named at start): it is fetched
// and decoded while the context is made, and it ends as a picture asked for afterwards would.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "MainFixture.h"
#include "app/intake/PictureProblem.h"
#include "support/FeedPictures.h"
#include "support/TexturePixels.h"

namespace {

enum TEnding { Shown, TooLargeForGL, NoContext };

struct TEarlyCase {
    const char *Name;
    int Width;
    int Height;
    // Whether the context can be made, and the upload worker started.
    bool ContextMade;
    bool WorkerAllowed;
    TEnding Ending;
};

void PrintTo(const TEarlyCase &c, std::ostream *out) { *out << c.Name; }

class EarlyRequestTest : public MainTest, public testing::WithParamInterface<TEarlyCase> {
protected:
    void SetUp() override
    {
        CPictureFeed::UploadWorkerAllowed = GetParam().WorkerAllowed;
        MainTest::SetUp();
        // The window's context stands in for the one the feed makes.
        ShowFirstFrame(64, 64);
    }
    void TearDown() override
    {
        MainTest::TearDown();
        CPictureFeed::UploadWorkerAllowed = true;
    }
};

TEST_P(EarlyRequestTest, ItIsDecodedWhileTheContextIsMadeAndEndsAsAnyRequest)
{
    ASSERT_FALSE(HasFatalFailure());
    const TEarlyCase &c = GetParam();
    const TTestImage picture = Noise(c.Width, c.Height, 41);
    const std::vector<uint8_t> png = PngOf(picture);
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    const std::set<GLuint> before = LiveTextures();

    CTexture target;
    CPictureFeed *feed = nullptr;
    bool made = false;
    size_t waitingWhileMade = 0;
    auto makeCurrent = [&] {
        if (!made) {
            // Making the context takes a while: the picture's bands come
            // meanwhile and wait for it.
            made = c.ContextMade;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (feed->BandsWaitingForContext() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            waitingWhileMade = feed->BandsWaitingForContext();
        }
        return c.ContextMade && Form->glv->MakeCurrent();
    };
    CPictureFeed early(makeCurrent, target);
    feed = &early;
    early.SetContextMade([&] { return made; });
    int outcomes = 0;
    TPictureOutcome heard;
    early.Listen([&](const TPictureOutcome &outcome) {
        ++outcomes;
        heard = outcome;
    });
    TPictureRequest request;
    request.Origin = poFile;
    request.Fetch = [&png](const std::atomic<bool> &) {
        TIntakeSource source;
        source.Bytes = png;
        return source;
    };
    early.Request(std::move(request));
    ASSERT_TRUE(WaitUntil([&] { return outcomes > 0 && !early.Busy(); }, 30000));
    EXPECT_EQ(outcomes, 1);
    EXPECT_GT(waitingWhileMade, 0u) << "nothing was decoded while the context was made";

    switch (c.Ending) {
    case Shown:
        EXPECT_TRUE(heard.Shown) << heard.Problem;
        EXPECT_EQ(early.UploadsOffThread(), c.WorkerAllowed);
        EXPECT_TRUE(ImagesMatch(std::string("early_") + c.Name, picture, TextureImage(target)));
        break;
    case TooLargeForGL:
        EXPECT_FALSE(heard.Shown);
        EXPECT_EQ(heard.Problem, TooLargeProblem(c.Width, c.Height, limit));
        EXPECT_EQ(target.GetId(), 0u);
        break;
    case NoContext:
        EXPECT_FALSE(heard.Shown);
        EXPECT_EQ(heard.Problem, "Failed to load the picture");
        EXPECT_EQ(target.GetId(), 0u);
        break;
    }
    Form->glv->MakeCurrent();
    // What was built on the way and not shown is gone.
    std::set<GLuint> kept = before;
    if (target.GetId() != 0)
        kept.insert(target.GetId());
    EXPECT_TRUE(WaitUntil([&] { return LiveTextures() == kept; }))
        << "alive: " << Names(LiveTextures()) << "kept: " << Names(kept);
    early.Stop();
    Form->glv->MakeCurrent();
    target.Release();
}

// Several bands, so that the ones held come out in their order.
const TEarlyCase EarlyCases[] = {
    {"Shown", 2048, 2048, true, true, Shown},
    {"ShownWithoutAnUploadWorker", 256, 256, true, false, Shown},
    {"TooLargeForGL", 32768, 1, true, true, TooLargeForGL},
    {"NoContext", 64, 64, false, true, NoContext},
};

INSTANTIATE_TEST_SUITE_P(Requests, EarlyRequestTest, testing::ValuesIn(EarlyCases),
                         [](const testing::TestParamInfo<TEarlyCase> &info) { return std::string(info.param.Name); });

} // namespace
