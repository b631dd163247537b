// Pastes into the window: the sizes taken, refusals and their messages,
// slow pastes the window keeps working through, and fresh processes.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "gl/EntryPoints.h"
#include "platform/BusyCursor.h"
#include "toolkit/GLContext.h"
#include "image/SeamScore.h"
#include "platform/ImageFile.h"
#include "support/PngBytes.h"
#include "support/TempFolder.h"
#include "support/TexturePixels.h"

namespace {

uint32_t Gradient(int x, int y) { return (uint32_t(x * 7 & 0xFF) << 16) | (uint32_t(y * 13 & 0xFF) << 8) | 0x80; }

struct TTextureState {
    uint32_t Id, Width, Height;
};

TTextureState StateOf(const CTexture &texture) { return {texture.GetId(), texture.GetWidth(), texture.GetHeight()}; }

class PasteTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowFirstFrame(160, 120);
    }
};

struct TPasteCase {
    const char *Name;
    int Width, Height;
    bool Accepted;
};

void PrintTo(const TPasteCase &c, std::ostream *os) { *os << c.Name; }

class PasteSizeTest : public PasteTest, public testing::WithParamInterface<TPasteCase> {};

TEST_P(PasteSizeTest, AcceptsPowersOfTwoOnly)
{
    const TPasteCase &c = GetParam();
    const TTextureState before = StateOf(Form->GetTexture());
    const TTestImage imageBefore = TextureImage(Form->GetTexture());
    Fake.Offer(c.Width, c.Height, Gradient);
    Form->mScaleUpClick(nullptr);
    Form->mTileFloorClick(nullptr);
    Form->mBilinearFilteringClick(nullptr);
    Form->mMoreTilesClick(nullptr);
    const bool quiet = Paste();
    EXPECT_EQ(Fake.Opens, 1);
    EXPECT_EQ(Fake.Closes, 1);
    // The paste leaves the view, scale, tiles and filtering alone.
    EXPECT_EQ(Form->GetPreviewState(),
              (TPreviewState{.TileMode = tmTileFloor, .Scale = 2.0f, .ExtraTiles = 1, .Bilinear = true}));
    if (c.Accepted) {
        EXPECT_TRUE(quiet) << testing::PrintToString(MessageTexts());
        // The picture is built in a texture of its own, which then takes
        // the place of the one shown: that one is gone, not leaked.
        // Deleted off the window's thread, soon after.
        EXPECT_TRUE(WaitUntil([&] { return !glIsTexture(before.Id); })) << "the replaced texture is deleted";
        EXPECT_EQ(Form->GetTexture().GetWidth(), uint32_t(c.Width));
        EXPECT_EQ(Form->GetTexture().GetHeight(), uint32_t(c.Height));
        EXPECT_FALSE(Form->GetTexture().GetHasAlpha());
        EXPECT_TRUE(ImagesMatch(std::string("pasted_") + c.Name, ImageFromColours(c.Width, c.Height, Gradient),
                                TextureImage(Form->GetTexture())));
    } else {
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Bitmap size is not power of two"});
        const TTextureState after = StateOf(Form->GetTexture());
        EXPECT_EQ(after.Id, before.Id);
        EXPECT_EQ(after.Width, before.Width);
        EXPECT_EQ(after.Height, before.Height);
        EXPECT_TRUE(ImagesMatch(std::string("kept_") + c.Name, imageBefore, TextureImage(Form->GetTexture())));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PasteSizeTest,
                         testing::Values(TPasteCase{"OneByOne", 1, 1, true}, TPasteCase{"Wide256x64", 256, 64, true},
                                         TPasteCase{"Tall2x128", 2, 128, true},
                                         TPasteCase{"Width100", 100, 64, false},
                                         TPasteCase{"Height100", 64, 100, false},
                                         TPasteCase{"Width3", 3, 4, false}),
                         [](const testing::TestParamInfo<TPasteCase> &info) { return std::string(info.param.Name); });

struct TRefusalCase {
    const char *Name;
    std::function<void(TFakeClipboard &)> Arrange;
    std::string Message; // the start of the message
    int Opens;           // 0: the clipboard could not be opened
};

void PrintTo(const TRefusalCase &c, std::ostream *os) { *os << c.Name; }

class PasteRefusalTest : public PasteTest, public testing::WithParamInterface<TRefusalCase> {};

TEST_P(PasteRefusalTest, ShowsItsMessageAndKeepsTheTexture)
{
    const TRefusalCase &c = GetParam();
    const TTextureState before = StateOf(Form->GetTexture());
    const TTestImage imageBefore = TextureImage(Form->GetTexture());
    c.Arrange(Fake);
    EXPECT_FALSE(Paste());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text.substr(0, c.Message.size()), c.Message) << Messages[0].Text;
    EXPECT_EQ(Messages[0].Kind, mkInformation);
    EXPECT_EQ(Fake.Opens, c.Opens);
    EXPECT_EQ(Fake.Closes, c.Opens) << "every open is matched by a close";
    const TTextureState after = StateOf(Form->GetTexture());
    EXPECT_EQ(after.Id, before.Id);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.Height, before.Height);
    EXPECT_TRUE(ImagesMatch(std::string("refused_") + c.Name, imageBefore, TextureImage(Form->GetTexture())));

    // A later paste works normally.
    Fake.Reset();
    Fake.Offer(8, 8, Gradient);
    EXPECT_TRUE(Paste());
    EXPECT_EQ(Form->GetTexture().GetWidth(), 8u);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PasteRefusalTest,
    testing::Values(
        TRefusalCase{"Unreachable", [](TFakeClipboard &f) { f.Reachable = false; }, "Failed to paste bitmap", 0},
        TRefusalCase{"NoBitmap", [](TFakeClipboard &f) { f.OffersBitmap = false; }, "No bitmap in the clipboard", 1},
        TRefusalCase{"InvalidBitmap",
                     [](TFakeClipboard &f) {
                         f.Offer(4, 4);
                         f.Read = crNoImage;
                     },
                     "Invalid bitmap in the clipboard", 1},
        TRefusalCase{"NotPowerOfTwo", [](TFakeClipboard &f) { f.Offer(100, 64); }, "Bitmap size is not power of two",
                     1},
        // Too large to decode at all: refused before any pixel is read.
        TRefusalCase{"TooLargeToHold",
                     [](TFakeClipboard &f) {
                         f.Offer(4, 4);
                         f.Read = crTooLarge;
                         f.ClaimedWidth = 65536;
                         f.ClaimedHeight = 65536;
                     },
                     "Bitmap is too large to paste: 65536 x 65536 pixels", 1},
        // Decoded, a power of two, but beyond what GL takes.
        TRefusalCase{"TooLargeToUpload",
                     [](TFakeClipboard &f) {
                         f.Offer(4, 4);
                         f.ClaimedWidth = 1 << 20;
                         f.ClaimedHeight = 4;
                     },
                     "Bitmap is too large to paste: 1048576 x 4 pixels (the largest is", 1},
        // Decoded and within every limit, but its pixels cannot be read: a
        // bitmap that claims a size other than the one it holds.
        TRefusalCase{"UnreadablePixels",
                     [](TFakeClipboard &f) {
                         f.Offer(4, 4);
                         f.ClaimedWidth = 8;
                         f.ClaimedHeight = 8;
                     },
                     "Failed to paste bitmap", 1}),
    [](const testing::TestParamInfo<TRefusalCase> &info) { return std::string(info.param.Name); });

TEST_F(PasteTest, ThePastedTextureShowsAndResetKeepsIt)
{
    Fake.Offer(2, 2, [](int x, int y) { return x == y ? 0xFF0000u : 0x0000FFu; });
    ASSERT_TRUE(Paste());
    Form->mScaleUpClick(nullptr);
    Form->mResetClick(nullptr);
    EXPECT_EQ(Form->GetTexture().GetWidth(), 2u);
    // 4 by 4 tiles of 2 by 2 in the middle of 160 by 120.
    TTestImage expected(160, 120, 0);
    for (int y = 56; y < 64; ++y)
        for (int x = 76; x < 84; ++x)
            expected.SetRgb(x, y, (x & 1) == (y & 1) ? 0xFF0000 : 0x0000FF);
    EXPECT_TRUE(ImagesMatch("pasted_frame", expected, Frame()));
    // The same bitmap pastes again.
    EXPECT_TRUE(Paste());
    EXPECT_EQ(Fake.Opens, 2);
    EXPECT_EQ(Fake.Closes, 2);
}

// A clipboard that serves a PNG the way the system clipboard does, as bytes
// fetched on the paste's worker, but holds them back until the test lets
// them go (or the paste is given up).
class TSlowClipboard : public TFakeClipboard {
public:
    explicit TSlowClipboard(uint32_t rgb)
    {
        const TTempFolder folder;
        const std::string file = folder / "slow-clipboard.png";
        EXPECT_TRUE(WritePng(file, TTestImage(64, 64, rgb)));
        Png = ReadFileBytes(file);
        OffersBitmap = true;
    }

    std::shared_ptr<TClipboardImage> TakeImage() override
    {
        auto image = std::make_shared<TClipboardImage>();
        image->NextBytes = [this, given = false](std::vector<uint8_t> &bytes,
                                                 const std::atomic<bool> &cancel) mutable {
            if (given)
                return false;
            given = true;
            std::unique_lock<std::mutex> lock(Lock);
            Fetching = true;
            while (!Released && !cancel)
                Changed.wait_for(lock, std::chrono::milliseconds(5));
            Cancelled = bool(cancel);
            bytes = Png;
            return !cancel;
        };
        return image;
    }

    void Release()
    {
        const std::lock_guard<std::mutex> lock(Lock);
        Released = true;
        Changed.notify_all();
    }
    bool IsFetching()
    {
        const std::lock_guard<std::mutex> lock(Lock);
        return Fetching;
    }
    bool WasCancelled()
    {
        const std::lock_guard<std::mutex> lock(Lock);
        return Cancelled;
    }

private:
    std::vector<uint8_t> Png;
    std::mutex Lock;
    std::condition_variable Changed;
    bool Released = false;
    bool Fetching = false;
    bool Cancelled = false;
};

class SlowPasteTest : public PasteTest {
protected:
    void TearDown() override
    {
        Slow.Release();
        PasteTest::TearDown();
    }
    // Starts a paste from the slow clipboard and waits until its fetch runs.
    void StartSlowPaste()
    {
        SetClipboard(&Slow);
        Form->mPasteClick(Form->mPaste);
        SetClipboard(&Fake);
        ASSERT_TRUE(WaitUntil([&] { return Slow.IsFetching(); })) << "the fetch never started";
    }
    TSlowClipboard Slow{0xFF0000};
};

TEST_F(SlowPasteTest, TheWindowGoesOnDrawingAndTakingKeysWhileThePasteWorks)
{
    int frames = 0;
    Form->glv->SetOnRender([&](TObject *sender) {
        ++frames;
        Form->glvRender(sender);
    });
    ASSERT_NO_FATAL_FAILURE(StartSlowPaste());
    EXPECT_TRUE(Form->Pasting());
    EXPECT_TRUE(BusyCursorShown());
    EXPECT_EQ(Form->Caption(), "Texture Tessellon - pasting...");

    // The window draws only when what it shows changes, so a frame is asked
    // for, and then the key's change must be drawn as well.
    int before = frames;
    Form->PreviewChanged();
    EXPECT_TRUE(WaitUntil([&] { return frames > before; })) << "no frame drawn while pasting";
    const std::string id = std::to_string(Form->NativeWindowId());
    before = frames;
    ASSERT_EQ(RunWhileHandlingEvents("xdotool windowactivate --sync " + id + " >/dev/null 2>&1 && xdotool key 2"), 0);
    EXPECT_TRUE(WaitUntil([&] { return Form->GetTileMode() == tmTileWall; })) << "the key was not taken";
    EXPECT_TRUE(WaitUntil([&] { return frames > before; })) << "the new view was not drawn";
    EXPECT_TRUE(Form->Pasting());

    Slow.Release();
    ASSERT_TRUE(WaitUntil([&] { return !Form->Pasting(); }));
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
    EXPECT_EQ(Form->GetTexture().GetWidth(), 64u);
    EXPECT_FALSE(BusyCursorShown());
    // Flat pictures: their seams are as calm as their insides. The PNG
    // carries an alpha channel (all opaque), which the title notes.
    EXPECT_EQ(Form->Caption(), "Texture Tessellon - alpha - seam x 1.0, y 1.0, repeat 1.0");
    Form->glv->SetOnRender(EventMethod(Form, &TMain::glvRender));
}

TEST_F(SlowPasteTest, TwoPastesInARowLeaveTheLaterOne)
{
    ASSERT_NO_FATAL_FAILURE(StartSlowPaste());
    Fake.Offer(8, 8, [](int, int) { return 0x0000FFu; });
    EXPECT_TRUE(Paste());
    EXPECT_TRUE(Slow.WasCancelled()) << "the first paste went on";
    EXPECT_EQ(Form->GetTexture().GetWidth(), 8u);
    EXPECT_TRUE(ImagesMatch("later_paste", TTestImage(8, 8, 0x0000FF), TextureImage(Form->GetTexture())));
    EXPECT_FALSE(BusyCursorShown());
    // Flat pictures: their seams are as calm as their insides.
    EXPECT_EQ(Form->Caption(), "Texture Tessellon - seam x 1.0, y 1.0, repeat 1.0");
}

TEST_F(SlowPasteTest, ClosingDuringAPasteEndsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartSlowPaste());
    const auto start = std::chrono::steady_clock::now();
    TCloseAction action = caHide;
    Form->FormClose(Form, action);
    delete Form;
    Form = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(Slow.WasCancelled());
    EXPECT_FALSE(BusyCursorShown());
    EXPECT_TRUE(Messages.empty());
    // Nothing is left queued to run against the form that has gone.
    Application->ProcessMessages();
}

// The paste comes before the window was ever painted: there is no context
// yet and the GL entry points have never been loaded.
TEST(FreshProcessPasteBeforePaint, MakesTheContextReadyAndShowsThePasteAtTheFirstPaint)
{
    ASSERT_FALSE(EntryPointsLoaded) << "this test needs a process of its own";
    std::vector<std::string> messages;
    TMessageBoxHandler previousBox =
        SetMessageBoxHandler([&](const TMessageBoxRequest &request) { messages.push_back(request.Text); });
    TFakeClipboard fake;
    TClipboard *previousClipboard = SetClipboard(&fake);
    // Whatever context an earlier test left current is not the form's.
    MakeGLContextCurrent(nullptr, nullptr);

    auto *form = new TMain(nullptr);
    EXPECT_FALSE(form->glv->HandleAllocated());
    fake.Offer(2, 2, [](int x, int) { return x ? 0x00FF00u : 0xFF00FFu; });
    form->mPasteClick(form->mPaste);
    EXPECT_TRUE(WaitUntil([&] { return !form->Pasting(); }));
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    EXPECT_TRUE(GLEntryPointsReady());
    EXPECT_NE(CurrentGLContext(), nullptr);
    EXPECT_NE(form->GetTexture().GetId(), 0u);
    EXPECT_EQ(form->GetTexture().GetWidth(), 2u);
    EXPECT_EQ(fake.Opens, 1);
    EXPECT_EQ(fake.Closes, 1);

    // The first paint shows the paste, not the placeholder.
    form->SetWindowState(wsNormal);
    form->SetClientSize(64, 32);
    form->Show();
    ASSERT_TRUE(WaitUntil([&] { return form->glv->Exposed() && form->glv->Width() == 64; }));
    TTestImage pixels;
    form->glv->SetOnRender([&](TObject *sender) {
        form->glvRender(sender);
        pixels = ReadFramebuffer(0, 0, 64, 32);
    });
    form->glv->Repaint();
    form->glv->SetOnRender(EventMethod(form, &TMain::glvRender));
    TTestImage expected(64, 32, 0);
    for (int y = 12; y < 20; ++y)
        for (int x = 28; x < 36; ++x)
            expected.SetRgb(x, y, (x & 1) ? 0x00FF00 : 0xFF00FF);
    EXPECT_TRUE(ImagesMatch("paste_before_paint", expected, pixels));

    // Closing releases the texture in the form's context.
    const GLuint name = form->GetTexture().GetId();
    TCloseAction action = caHide;
    form->FormClose(form, action);
    EXPECT_EQ(form->GetTexture().GetId(), 0u);
    ASSERT_TRUE(form->glv->MakeCurrent());
    EXPECT_EQ(glIsTexture(name), GLboolean(GL_FALSE));
    delete form;
    SetClipboard(previousClipboard);
    SetMessageBoxHandler(previousBox);
}

// The system resolves none of the GL entry points: frames stay black and
// pastes are refused, and nothing calls through a null pointer.
TEST(FreshProcessWithoutEntryPoints, FramesStayBlackAndPastesAreRefused)
{
    ASSERT_FALSE(EntryPointsLoaded) << "this test needs a process of its own";
    const TGLProcServices saved = GLProcServices();
    GLProcServices().DriverLookup = [](const char *) { return TGLProc(nullptr); };
    GLProcServices().LibraryLoad = [](const char *) { return static_cast<void *>(nullptr); };
    GLProcServices().SymbolLookup = [](void *, const char *) { return TGLProc(nullptr); };
    std::vector<std::string> messages;
    TMessageBoxHandler previousBox =
        SetMessageBoxHandler([&](const TMessageBoxRequest &request) { messages.push_back(request.Text); });
    TFakeClipboard fake;
    TClipboard *previousClipboard = SetClipboard(&fake);

    auto *form = new TMain(nullptr);
    form->SetWindowState(wsNormal);
    form->SetClientSize(64, 32);
    form->Show();
    ASSERT_TRUE(WaitUntil([&] { return form->glv->Exposed() && form->glv->Width() == 64; }));
    TTestImage pixels;
    form->glv->SetOnRender([&](TObject *sender) {
        form->glvRender(sender);
        pixels = ReadFramebuffer(0, 0, 64, 32);
    });
    form->glv->Repaint();
    EXPECT_TRUE(EntryPointsLoaded);
    EXPECT_FALSE(GLEntryPointsReady());
    EXPECT_EQ(form->GetTexture().GetId(), 0u);
    EXPECT_TRUE(ImagesMatch("without_entry_points", TTestImage(64, 32, 0), pixels));

    fake.Offer(2, 2);
    form->mPasteClick(form->mPaste);
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to paste bitmap"});
    EXPECT_EQ(fake.Opens, 0);
    EXPECT_EQ(form->GetTexture().GetId(), 0u);
    pixels = TTestImage(); // only a new frame can match again
    form->glv->Repaint();
    EXPECT_TRUE(ImagesMatch("without_entry_points_after_paste", TTestImage(64, 32, 0), pixels));

    TCloseAction action = caHide;
    form->FormClose(form, action);
    delete form;
    SetClipboard(previousClipboard);
    SetMessageBoxHandler(previousBox);
    GLProcServices() = saved;
}

} // namespace

namespace {

// A clipboard that hands out PNG bytes as the system clipboard does, to be
// decoded on the paste's worker: the way a large picture streams in bands.
class TPngClipboard : public TFakeClipboard {
public:
    explicit TPngClipboard(std::vector<uint8_t> png) : Png(std::move(png)) { OffersBitmap = true; }

    std::shared_ptr<TClipboardImage> TakeImage() override
    {
        auto image = std::make_shared<TClipboardImage>();
        image->NextBytes = [this, given = false](std::vector<uint8_t> &bytes, const std::atomic<bool> &) mutable {
            if (given)
                return false;
            given = true;
            bytes = Png;
            return true;
        };
        return image;
    }

    std::vector<uint8_t> Png;
};

// 1024 x 2048 texels of noise, several bands' worth at the window's band size.
TTestImage BandsOfNoise()
{
    TTestImage image(1024, 2048);
    uint32_t seed = 7;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.SetRgb(x, y, seed >> 8);
        }
    return image;
}

std::vector<uint8_t> PngBytesOf(const TTestImage &image)
{
    const TTempFolder folder;
    const std::string file = folder.Path() + "/picture.png";
    EXPECT_TRUE(WritePng(file, image));
    return ReadFileBytes(file);
}

} // namespace

// A picture larger than one band, pasted as the window pastes: every texel
// of the written picture arrives, with the seam scores of the whole; a
// stream that turns out damaged near its end starts over from the
// whole-image decoders (which forgive a wrong stream checksum) and shows
// the same.
TEST_F(PasteTest, APictureOfManyBandsShowsWhole)
{
    const TTestImage noise = BandsOfNoise();
    const std::vector<uint8_t> good = PngBytesOf(noise);
    const struct {
        const char *Name;
        std::vector<uint8_t> Png;
    } cases[] = {
        {"Streamed", good},
        {"RestartedAfterAWrongChecksum", PngWithDamagedStream(good, 0.9999999)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Fake.Offer(4, 4, Gradient);
        ASSERT_TRUE(Paste());
        TPngClipboard clipboard(c.Png);
        SetClipboard(&clipboard);
        const bool shown = Paste();
        SetClipboard(&Fake);
        ASSERT_TRUE(shown) << (Messages.empty() ? "" : Messages[0].Text);
        ASSERT_EQ(Form->GetTexture().GetWidth(), 1024u);
        ASSERT_EQ(Form->GetTexture().GetHeight(), 2048u);
        EXPECT_TRUE(ImagesMatch(std::string("bands_") + c.Name, noise, TextureImage(Form->GetTexture())));
        std::vector<uint8_t> rgb;
        for (int y = 0; y < noise.Height; ++y)
            for (int x = 0; x < noise.Width; ++x)
                for (int shift = 16; shift >= 0; shift -= 8)
                    rgb.push_back(uint8_t(noise.Rgb(x, y) >> shift));
        const TSeamScore seams = MeasureSeams(rgb.data(), 1024, 2048, 3);
        ASSERT_TRUE(Form->HasSeamScore());
        EXPECT_FLOAT_EQ(Form->GetTitle().SeamX, float(seams.X));
        EXPECT_FLOAT_EQ(Form->GetTitle().SeamY, float(seams.Y));
    }
}
