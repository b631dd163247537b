// The system clipboard through the platform: real owners (xclip) offering
// PNGs and other types, owners that stall or vanish, and large transfers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/Bitmap.h"
#include "platform/Clipboard.h"
#include "support/ClipboardOwner.h"
#include "support/EventWait.h"
#include "support/Image.h"
#include "support/Noise.h"
#include "support/PngBytes.h"
#include "support/TempFolder.h"

namespace {

// Packs red, green and blue from the high byte down. Colour(20, 10) has red 180, green 50 and blue
// 20 ^ 10 = 30, so 0xB4321E. Red follows x and green follows y, so swapped axes or channels show
// up in a comparison.
uint32_t Colour(int x, int y) { return (uint32_t(x * 9 & 0xFF) << 16) | (uint32_t(y * 5 & 0xFF) << 8) | uint32_t((x ^ y) & 0xFF); }

// A PNG of the test colours, written by the platform's own writer.
std::string ColourPng(const std::string &name, int width, int height)
{
    const std::string path = TestOutputDir() + "/" + name;
    // A fatal check cannot be used here, because it returns without a value and this function must
    // return a path.
    EXPECT_TRUE(WritePng(path, ImageFromColours(width, height, Colour)));
    return path;
}

// Whether the clipboard offers the format, looked at through a full
// open-ask-close round.
bool Offers(unsigned format)
{
    TClipboard *clipboard = Clipboard();
    // A clipboard that does not open counts as offering nothing, and it must not be closed either.
    // A true result therefore also proves that Open succeeded.
    if (!clipboard->Open())
        return false;
    const bool offered = clipboard->HasFormat(format);
    // Callers poll this and then open the clipboard themselves, so it must not stay open between
    // rounds.
    clipboard->Close();
    return offered;
}

class SystemClipboardTest : public testing::Test {
protected:
    // SetClipboard hands back the replacement that was in force, or null when there was none.
    // Passing null thus checks for a leftover fake and removes it in one step.
    void SetUp() override { ASSERT_EQ(SetClipboard(nullptr), nullptr) << "a test left a fake clipboard in place"; }

    // Puts a file on the clipboard and waits until this program sees it.
    std::unique_ptr<TClipboardOwner> Own(const std::string &type, const std::string &file, unsigned format)
    {
        // The caller has to keep the returned owner for as long as the content is needed; once it
        // is gone, nobody offers the data.
        auto owner = std::make_unique<TClipboardOwner>(type, file);
        EXPECT_TRUE(owner->Started()) << "xclip could not be started";
        // xclip takes the clipboard from its own process, some time after it starts, so a single
        // look could come too early.
        EXPECT_TRUE(WaitUntil([&] { return Offers(format); }, 10000)) << type << " never showed on the clipboard";
        return owner;
    }
};

TEST_F(SystemClipboardTest, APngIsReadExactlyAndTheClipboardKeepsIt)
{
    const std::string png = ColourPng("clip.png", 64, 16);
    auto owner = Own("image/png", png, CF_BITMAP);
    TClipboard *clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Open());
    EXPECT_TRUE(clipboard->HasFormat(CF_BITMAP));
    EXPECT_FALSE(clipboard->HasFormat(CF_TEXT));
    TBitmap bitmap;
    int width = 0, height = 0;
    // Between Open and Close the checks are non-fatal, so a failure still reaches Close and does
    // not leave the clipboard open for the next test.
    EXPECT_EQ(clipboard->GetBitmap(bitmap, width, height), crOk);
    clipboard->Close();
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 16);
    ASSERT_EQ(bitmap.Width(), 64);
    ASSERT_EQ(bitmap.Height(), 16);
    // PNG is lossless, so the picture must come back without any difference.
    EXPECT_TRUE(ImagesMatch("clipboard_png", ImageFromColours(64, 16, Colour), BitmapImage(bitmap)));
    EXPECT_EQ(ClipboardImageTypes(), std::vector<std::string>{"image/png"});

    // Borrowed, not taken: the owner still serves the same bytes.
    const std::string copy = TestOutputDir() + "/clip-again.png";
    ASSERT_EQ(RunWhileHandlingEvents("xclip -o -selection clipboard -t image/png > " + copy), 0);
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(png));
}

TEST_F(SystemClipboardTest, OtherImageTypesCountAsBitmaps)
{
    struct TCase {
        const char *Type;
        const char *Suffix;
        int Tolerance; // JPEG is lossy
    };
    // BMP has to match exactly, while JPEG may be off by up to 60 in a channel.
    for (const TCase &c : {TCase{"image/bmp", "bmp", 0}, TCase{"image/jpeg", "jpg", 60}}) {
        SCOPED_TRACE(c.Type);
        const std::string png = ColourPng("convert.png", 32, 32);
        const std::string file = TestOutputDir() + "/clip." + c.Suffix;
        ASSERT_EQ(std::system(("convert " + png + " " + file).c_str()), 0) << "imagemagick's convert";
        // Lives for one round of the loop, so the BMP owner is gone before the JPEG is offered.
        auto owner = Own(c.Type, file, CF_BITMAP);
        TClipboard *clipboard = Clipboard();
        ASSERT_TRUE(clipboard->Open());
        TBitmap bitmap;
        int width = 0, height = 0;
        EXPECT_EQ(clipboard->GetBitmap(bitmap, width, height), crOk);
        clipboard->Close();
        EXPECT_EQ(bitmap.Width(), 32);
        EXPECT_EQ(bitmap.Height(), 32);
        // Pixels takes x first, then y. TColor has red in its lowest byte, while Colour() has it
        // in the highest, hence the different shifts: red is c0 & 0xFF on one side and expected >>
        // 16 on the other.
        const TColor c0 = bitmap.Canvas->Pixels[20][10];
        const uint32_t expected = Colour(20, 10);
        EXPECT_NEAR(int(c0 & 0xFF), int(expected >> 16), c.Tolerance);
        EXPECT_NEAR(int((c0 >> 8) & 0xFF), int((expected >> 8) & 0xFF), c.Tolerance);
    }
}

TEST_F(SystemClipboardTest, TextIsNoBitmap)
{
    const std::string file = TestOutputDir() + "/clip.txt";
    WriteFileBytes(file, {'h', 'e', 'l', 'l', 'o'});
    // Waits for the text format, since a wait for a bitmap would run out here.
    auto owner = Own("UTF8_STRING", file, CF_TEXT);
    TClipboard *clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Open());
    EXPECT_FALSE(clipboard->HasFormat(CF_BITMAP));
    EXPECT_TRUE(clipboard->HasFormat(CF_TEXT));
    clipboard->Close();
    EXPECT_TRUE(ClipboardImageTypes().empty());
}

TEST_F(SystemClipboardTest, AnOfferedImageThatDoesNotDecodeIsNoImage)
{
    const std::string file = TestOutputDir() + "/broken.png";
    WriteFileBytes(file, {0x89, 'P', 'N', 'G', 'n', 'o', 't', ' ', 'r', 'e', 'a', 'l', 'l', 'y'});
    auto owner = Own("image/png", file, CF_BITMAP);
    TClipboard *clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Open());
    // The answer goes by the type on offer, not by the content, so it is true even for data that
    // will not decode.
    EXPECT_TRUE(clipboard->HasFormat(CF_BITMAP));
    TBitmap bitmap;
    bitmap.SetSize(3, 3);
    // Starting from -1 shows that a failed read really writes the zeros checked below.
    int width = -1, height = -1;
    EXPECT_EQ(clipboard->GetBitmap(bitmap, width, height), crNoImage);
    clipboard->Close();
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(SystemClipboardTest, AnImageTooLargeToHoldIsRefusedBeforeDecoding)
{
    const std::string file = TestOutputDir() + "/huge.png";
    // The header alone claims 70000 x 70000, which is 4.9 thousand million pixels, more than a
    // 32-bit count can hold.
    WriteFileBytes(file, PngClaimingSize(70000, 70000));
    auto owner = Own("image/png", file, CF_BITMAP);
    TClipboard *clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Open());
    TBitmap bitmap;
    int width = 0, height = 0;
    EXPECT_EQ(clipboard->GetBitmap(bitmap, width, height), crTooLarge);
    clipboard->Close();
    // The claimed size is still given back with the refusal, unlike data that does not decode,
    // which gives 0 x 0. The bitmap stays empty.
    EXPECT_EQ(width, 70000);
    EXPECT_EQ(height, 70000);
    EXPECT_EQ(bitmap.Width(), 0);
}

TEST_F(SystemClipboardTest, AnOwnerThatDoesNotAnswerMakesOpenFailUntilItAnswersAgain)
{
    const std::string png = ColourPng("frozen.png", 8, 8);
    TClipboardOwner owner("image/png", png);
    ASSERT_TRUE(owner.Started());
    // It owns the clipboard once it answers another reader; this program
    // has not asked it anything yet.
    bool owning = false;
    // The status of the pipeline is that of grep, so an xclip that fails simply means another
    // attempt, up to 100 of them.
    for (int attempt = 0; attempt < 100 && !owning; ++attempt)
        owning = RunWhileHandlingEvents("xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q image/png") == 0;
    ASSERT_TRUE(owning);
    // Frozen, it holds the clipboard and answers nobody.
    ASSERT_TRUE(owner.Pause());
    // A steady clock, so that a change of the system time cannot upset the measured wait.
    const auto start = std::chrono::steady_clock::now();
    const bool opened = Clipboard()->Open();
    // Should the clipboard open against expectation, it is closed before the check, so later tests
    // do not inherit it open.
    if (opened)
        Clipboard()->Close();
    EXPECT_FALSE(opened) << "the frozen owner's clipboard opened";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "bounded by the toolkit's wait";
    owner.Resume();
    // Polled, because the first attempts after the owner wakes may still fail.
    EXPECT_TRUE(WaitUntil([&] { return Offers(CF_BITMAP); }, 15000)) << "no recovery once the owner answers";
}

TEST_F(SystemClipboardTest, AnEmptyClipboardOpensAndOffersNothing)
{
    {
        // Owned once, then the owner goes: nobody owns the clipboard now.
        const std::string png = ColourPng("gone.png", 2, 2);
        // Own() returns after the image has been seen, so the wait below watches it disappear and
        // does not pass on a clipboard that was empty from the start.
        auto owner = Own("image/png", png, CF_BITMAP);
    }
    ASSERT_TRUE(WaitUntil([&] { return !Offers(CF_BITMAP); }, 10000));
    TClipboard *clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Open());
    EXPECT_FALSE(clipboard->HasFormat(CF_BITMAP));
    EXPECT_FALSE(clipboard->HasFormat(CF_TEXT));
    clipboard->Close();
}

// A paste takes the image while the clipboard is open and fetches its bytes
// later, on a worker thread, over a connection of its own: large images
// come in many pieces, and a paste given up stops the transfer.
TEST_F(SystemClipboardTest, ATakenImageIsFetchedWholeOnAnotherThread)
{
    // Noise does not compress: several megabytes, sent piece by piece.
    TTestImage noise(1024, 1024);
    // The pixels take 1024 * 1024 * 4 = 4194304 bytes before compression.
    noise.Rgba = NoiseBytes(noise.Rgba.size(), 7);
    const std::string png = TestOutputDir() + "/large-clip.png";
    ASSERT_TRUE(WritePng(png, noise));
    const std::vector<uint8_t> expected = ReadFileBytes(png);
    // Makes sure the file is over 1 MiB, or the test would not exercise a large transfer.
    ASSERT_GT(expected.size(), size_t(1) << 20);
    auto owner = Own("image/png", png, CF_BITMAP);

    TClipboard *clipboard = Clipboard();
    ASSERT_TRUE(clipboard->Open());
    const std::shared_ptr<TClipboardImage> image = clipboard->TakeImage();
    clipboard->Close();
    // With no decoded picture in hand, the bytes must come from NextBytes, which works after the
    // clipboard has been closed.
    ASSERT_TRUE(image && !image->Decoded && image->NextBytes);

    // NextBytes takes a flag that says whether the paste was given up: one here never is, the
    // other is from the start.
    const std::atomic<bool> never{false}, given{true};
    std::vector<uint8_t> bytes, more, none;
    bool fetched = false, another = true;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fetched = image->NextBytes(bytes, never);
        // A second call asks for the next type on offer, and there is none.
        another = image->NextBytes(more, never);
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 20000));
    // The worker writes to plain variables, so they may be read only after this join.
    worker.join();
    EXPECT_TRUE(fetched);
    // Compared inside EXPECT_TRUE, so a mismatch prints the two sizes instead of the contents.
    EXPECT_TRUE(bytes == expected) << bytes.size() << " bytes of " << expected.size();
    EXPECT_FALSE(another) << "only one type is offered";

    // A paste given up before its fetch gets nothing.
    ASSERT_TRUE(clipboard->Open());
    const std::shared_ptr<TClipboardImage> again = clipboard->TakeImage();
    clipboard->Close();
    EXPECT_FALSE(again->NextBytes(none, given));
    EXPECT_TRUE(none.empty());
}

TEST(ClipboardSeam, AReplacementTakesThePlaceOfTheSystemClipboard)
{
    // TakeImage is not overridden, so the base class has to supply it.
    struct TNever : TClipboard {
        bool Open() override { return false; }
        bool HasFormat(unsigned) override { return false; }
        TClipboardRead GetBitmap(TBitmap &, int &, int &) override { return crNoImage; }
        void Close() override {}
    } never;
    // Taken before the swap, to show at the end that the very same object is back.
    TClipboard *system = Clipboard();
    EXPECT_EQ(SetClipboard(&never), nullptr);
    EXPECT_EQ(Clipboard(), &never);
    EXPECT_FALSE(Clipboard()->Open());
    // The fake is a local variable and must be removed before the test ends, or the program would
    // keep a pointer to a dead object.
    EXPECT_EQ(SetClipboard(nullptr), &never);
    EXPECT_EQ(Clipboard(), system);
}

// The decoder is called directly here, with no clipboard or owner involved.
TEST(DecodeImageData, RefusesNothingAndDecodesBytes)
{
    TBitmap bitmap;
    int width = 0, height = 0;
    EXPECT_EQ(DecodeImageData(nullptr, 0, bitmap, width, height), crNoImage);
    // 40000 x 40000 is 1.6 thousand million pixels, a count that fits in 32 bits, yet at four
    // bytes each they would take 6.4 thousand million bytes.
    const std::vector<uint8_t> header = PngClaimingSize(40000, 40000);
    EXPECT_EQ(DecodeImageData(header.data(), header.size(), bitmap, width, height), crTooLarge);
    EXPECT_EQ(width, 40000);
    const std::vector<uint8_t> png = ReadFileBytes(ColourPng("decode.png", 4, 2));
    EXPECT_EQ(DecodeImageData(png.data(), png.size(), bitmap, width, height), crOk);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 2);
}

} // namespace
