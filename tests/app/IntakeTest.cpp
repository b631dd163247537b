// The picture intake: requests run on the worker, pictures of every kind
// taken whole or in bands, the paste's refusals, and which request wins.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/intake/ImageIntake.h"
#include "image/PngDecoder.h"
#include "image/PngRowStream.h"
#include "image/SeamScore.h"
#include "support/EventWait.h"
#include "support/Image.h"
#include "support/PictureFormats.h"
#include "support/PngBytes.h"
#include "support/PngDecoding.h"
#include "support/TempFolder.h"

namespace {

// Runs one request through a pipeline of its own and waits for its result.
TIntakeResult RunRequest(std::function<TIntakeSource(const std::atomic<bool> &)> fetch, int maxTextureSize = 16384)
{
    CImageIntake intake;
    TIntakeResult result;
    bool done = false;
    TIntakeRequest request;
    request.Fetch = std::move(fetch);
    request.MaxTextureSize = maxTextureSize;
    request.Done = [&](TIntakeResult &r) {
        result = std::move(r);
        done = true;
    };
    intake.Start(std::move(request));
    EXPECT_TRUE(WaitUntil([&] { return done; })) << "no result";
    EXPECT_FALSE(intake.Busy());
    return result;
}

TIntakeResult RunBytes(const std::vector<uint8_t> &bytes, int maxTextureSize = 16384)
{
    return RunRequest(
        [bytes](const std::atomic<bool> &) {
            TIntakeSource source;
            source.Bytes = bytes;
            return source;
        },
        maxTextureSize);
}

class IntakeFormatTest : public testing::TestWithParam<TPictureFormat> {};

// Whatever the decoder, the worker gives the colours the toolkit gave
// before, and keeps the alpha and depth the picture has.
TEST_P(IntakeFormatTest, GivesTheToolkitsColoursWithAlphaAndDepthKept)
{
    const TPictureFormat &f = GetParam();
    const std::vector<uint8_t> bytes = PictureBytes(f);
    TIntakeResult result = RunBytes(bytes);
    ASSERT_EQ(result.Status, isOk);
    EXPECT_EQ(result.Width, 64);
    EXPECT_EQ(result.Height, 32);
    const std::string name = f.Name;
    const bool alpha = name.find("Rgba") != std::string::npos || name == "PalettePngWithTransparency" ||
                       name == "GreyAlphaPng" || name == "InterlacedPng" || name == "Interlaced16Png";
    EXPECT_EQ(result.Image.HasAlpha(), alpha);
    const bool wide = name.find("16") != std::string::npos;
    EXPECT_EQ(result.Image.Format().Sample, wide ? stUnorm16 : stUnorm8);
    EXPECT_TRUE(ImagesMatch("intake_" + name, ToolkitPixels(bytes), ImageOf(result.Image), wide ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Formats, IntakeFormatTest, testing::ValuesIn(PictureFormats()),
                         [](const testing::TestParamInfo<TPictureFormat> &info) { return std::string(info.param.Name); });

TEST(IntakeChecks, RefusalsComeFromTheHeaderInThePastesOrder)
{
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Bytes;
        int MaxTextureSize;
        TIntakeStatus Status;
        int Width, Height, Limit;
    };
    const std::vector<uint8_t> source = ReadFileBytes(SourcePng());
    std::vector<uint8_t> truncated = source;
    truncated.resize(truncated.size() / 2);
    const TCase cases[] = {
        {"more than any decoder holds", PngClaimingSize(70000, 70000, 2), 16384, isTooLarge, 70000, 70000, 0},
        {"held, but not a power of two", PngClaimingSize(100, 64, 2), 16384, isNotPowerOfTwo, 100, 64, 0},
        {"a power of two beyond GL's limit", PngClaimingSize(8192, 16, 2), 4096, isTooLarge, 8192, 16, 4096},
        {"not a power of two and beyond GL's limit", PngClaimingSize(8000, 16, 2), 4096, isNotPowerOfTwo, 8000, 16, 0},
        {"pixel data cut short", truncated, 16384, isInvalid, 0, 0, 0},
        {"no picture at all", {'h', 'e', 'l', 'l', 'o'}, 16384, isInvalid, 0, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TIntakeResult result = RunBytes(c.Bytes, c.MaxTextureSize);
        EXPECT_EQ(result.Status, c.Status);
        if (c.Status != isInvalid) {
            EXPECT_EQ(result.Width, c.Width);
            EXPECT_EQ(result.Height, c.Height);
            EXPECT_EQ(result.Limit, c.Limit);
        }
        EXPECT_TRUE(result.Image.Empty());
    }
}

TEST(IntakeChecks, BytesThatDoNotDecodeAreFollowedByTheSourcesNextOffer)
{
    const std::vector<uint8_t> good = ReadFileBytes(SourcePng());
    int asked = 0;
    const TIntakeResult result = RunRequest([&](const std::atomic<bool> &) {
        TIntakeSource broken;
        broken.Bytes = {0x89, 'P', 'N', 'G', 'n', 'o', 't'};
        broken.Fallback = [&](const std::atomic<bool> &) {
            ++asked;
            TIntakeSource next;
            next.Bytes = good;
            return next;
        };
        return broken;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.Status, isOk);
    EXPECT_EQ(result.Width, 64);
}

// A fetch that holds until released, or until its request is cancelled.
struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
    int Entered = 0;

    // Waits for the gate; false when Cancel came first.
    bool Pass(const std::atomic<bool> &Cancel)
    {
        std::unique_lock<std::mutex> lock(Lock);
        ++Entered;
        Changed.notify_all();
        while (!Open && !Cancel)
            Changed.wait_for(lock, std::chrono::milliseconds(5));
        return !Cancel;
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(Lock);
        Open = true;
        Changed.notify_all();
    }
    bool WaitEntered(int count)
    {
        std::unique_lock<std::mutex> lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(10), [&] { return Entered >= count; });
    }
};

TEST(IntakeOrder, TheNewestRequestWinsAndTheSupersededOneIsNeverDelivered)
{
    CImageIntake intake;
    TGate gate;
    const std::vector<uint8_t> png = ReadFileBytes(SourcePng());
    std::vector<std::string> events;
    auto request = [&](const std::string &name, bool gated) {
        TIntakeRequest r;
        r.Fetch = [&, gated](const std::atomic<bool> &cancel) {
            TIntakeSource source;
            if (gated && !gate.Pass(cancel))
                source.Status = isUnreachable;
            else
                source.Bytes = png;
            return source;
        };
        r.MaxTextureSize = 4096;
        r.Sized = [&, name](int, int) { events.push_back(name + " sized"); };
        r.Done = [&, name](TIntakeResult &result) {
            events.push_back(name + " done " + std::to_string(int(result.Status)));
        };
        return r;
    };
    intake.Start(request("first", true));
    ASSERT_TRUE(gate.WaitEntered(1));
    intake.Start(request("second", false));
    EXPECT_TRUE(intake.Busy());
    ASSERT_TRUE(WaitUntil([&] { return !intake.Busy(); }));
    // Let anything still queued for the first one arrive.
    intake.Start(request("third", false));
    ASSERT_TRUE(WaitUntil([&] { return !intake.Busy(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"second sized", "second done 0", "third sized", "third done 0"}));
}

TEST(IntakeOrder, EndingThePipelineDuringAFetchStopsAtOnceWithoutCallbacks)
{
    TGate gate;
    bool called = false;
    const auto start = std::chrono::steady_clock::now();
    {
        CImageIntake intake;
        TIntakeRequest r;
        r.Fetch = [&](const std::atomic<bool> &cancel) {
            gate.Pass(cancel);
            return TIntakeSource{};
        };
        r.Done = [&](TIntakeResult &) { called = true; };
        intake.Start(std::move(r));
        ASSERT_TRUE(gate.WaitEntered(1));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Nothing was left queued for the user-interface thread either.
    Application->ProcessMessages();
    EXPECT_FALSE(called);
}

} // namespace

// A request as the window makes it: the pixels come in bands. Level 0 is
// put together again from them, with how often a picture (re)started.
struct TBandedRun {
    TIntakeResult Result;
    std::vector<uint8_t> Level0;
    int Starts = 0;
    int SmallerLevelRows = 0;
};

TBandedRun RunBanded(const std::vector<uint8_t> &bytes)
{
    TBandedRun run;
    CImageIntake intake;
    bool done = false;
    TIntakeRequest request;
    request.Fetch = [bytes](const std::atomic<bool> &) {
        TIntakeSource source;
        source.Bytes = bytes;
        return source;
    };
    request.MaxTextureSize = 16384;
    request.Band = [&run](TIntakeBand &band) {
        if (band.First) {
            ++run.Starts;
            run.Level0.assign(size_t(band.Width) * band.Height * band.Format.BytesPerPixel(), 0);
        }
        for (const TIntakeBand::TLevelRows &rows : band.Levels) {
            if (rows.Level > 0) {
                ++run.SmallerLevelRows;
                continue;
            }
            const size_t rowBytes = size_t(band.Width) * band.Format.BytesPerPixel();
            ASSERT_LE((size_t(rows.FirstRow) + rows.Rows) * rowBytes, run.Level0.size());
            std::copy(rows.Pixels.begin(), rows.Pixels.end(), run.Level0.begin() + long(rows.FirstRow * rowBytes));
        }
    };
    request.Done = [&](TIntakeResult &r) {
        run.Result = std::move(r);
        done = true;
    };
    intake.Start(std::move(request));
    EXPECT_TRUE(WaitUntil([&] { return done; })) << "no result";
    return run;
}

// The window's way: every kind of picture arrives in bands with the pixels
// the whole-image way gives, at their own depth and with their alpha, its
// seams measured as on the whole image, and no full-size image left over.
TEST(IntakeBands, EveryKindArrivesInBandsWithTheWholeImagesPixels)
{
    for (const char *name :
         {"RgbPng", "RgbaPng", "PalettePng", "PalettePngWithTransparency", "Rgb16Png", "Rgba16Png", "GreyPng", "Bmp",
          "Jpeg"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = PictureBytes(PictureFormat(name));
        const TIntakeResult whole = RunBytes(bytes);
        ASSERT_EQ(whole.Status, isOk);
        const TBandedRun run = RunBanded(bytes);
        ASSERT_EQ(run.Result.Status, isOk);
        EXPECT_TRUE(run.Result.Banded);
        EXPECT_TRUE(run.Result.Image.Empty());
        EXPECT_EQ(run.Starts, 1);
        EXPECT_GT(run.SmallerLevelRows, 0) << "the smaller levels come with the bands";
        EXPECT_TRUE(run.Level0 == std::vector<uint8_t>(whole.Image.Data(), whole.Image.Data() + whole.Image.Bytes()));
        TIntakeResult measured;
        measured.Image.Allocate(64, 32, whole.Image.Format());
        std::copy(whole.Image.Data(), whole.Image.Data() + whole.Image.Bytes(), measured.Image.Data());
        MeasureImageSeams(measured);
        const TSeamScore &seams = measured.Seams;
        ASSERT_TRUE(run.Result.HasSeams);
        EXPECT_EQ(run.Result.Seams.X, seams.X);
        EXPECT_EQ(run.Result.Seams.Y, seams.Y);
        EXPECT_EQ(run.Result.Thumbnail.Width(), 64u);
    }
}

// A streamed picture that turns out damaged near its end starts over from
// the whole-image decoders, whose verdict stands: here they forgive a
// stream checksum that does not match, so the picture arrives in full.
TEST(IntakeBands, APictureDamagedPartWayStartsOverWithTheWholeImageDecoders)
{
    const std::vector<uint8_t> good = LargePng(false);
    const std::vector<uint8_t> badChecksum = PngWithDamagedStream(good, 0.9999999);
    std::vector<uint8_t> rgb;
    ASSERT_EQ(StreamPng(badChecksum, {64}, rgb), CPngRowStream::rsInvalid) << "the stream refuses it";
    std::vector<uint8_t> expected;
    ASSERT_EQ(DecodePng(good, false, expected), CPngDecoder::psOk);

    const TBandedRun run = RunBanded(badChecksum);
    ASSERT_EQ(run.Result.Status, isOk);
    EXPECT_EQ(run.Starts, 2) << "streamed first, then again from the whole image";
    EXPECT_TRUE(run.Level0 == expected);

    // Damage the whole-image decoders refuse too: the bands sent count for
    // nothing and the picture is invalid.
    const TBandedRun broken = RunBanded(PngWithDamagedStream(good, 0.5));
    EXPECT_EQ(broken.Result.Status, isInvalid);
    EXPECT_FALSE(broken.Result.Banded);
}
