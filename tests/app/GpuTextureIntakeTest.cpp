// GPU texture files through the intake the window's way: their blocks offered to the texture's
// taker as stored, and their own smaller levels decoded and sent in bands only where it declines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/intake/ImageIntake.h"
#include "image/StoredBlocks.h"
#include "support/EventWait.h"
#include "support/GpuTextureFiles.h"

#if defined(__SANITIZE_ADDRESS__)
#define TT_ALLOCATOR_STATS
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TT_ALLOCATOR_STATS
#endif
#endif
#ifdef TT_ALLOCATOR_STATS
// The sanitizer runtime's own interface; GCC installs no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes held by every allocation of the process; 0 where the allocator
// does not say (a build without the address sanitizer).
size_t HeldBytes()
{
#ifdef TT_ALLOCATOR_STATS
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

// A GPU texture file the window's way with an upload worker: its blocks
// offered to a taker that takes them (Taken) or not, the bands that come
// instead, and the smaller levels among them put together again.
struct TBlocksRun {
    TIntakeResult Result;
    int Offers = 0;
    int Bands = 0;
    std::shared_ptr<const TStoredBlocks> Offered;
    // Level 1 first.
    std::vector<std::vector<uint8_t>> SmallerLevels;
    // What the process held when the blocks were offered, over what it held
    // as the fetch began.
    size_t HeldAtOffer = 0;
};

TBlocksRun RunBlocks(const std::vector<uint8_t> &file, bool taken)
{
    TBlocksRun run;
    CImageIntake intake;
    std::mutex lock;
    size_t heldAtFetch = 0;
    bool done = false;
    TIntakeRequest request;
    request.Fetch = [&](const std::atomic<bool> &) {
        heldAtFetch = HeldBytes();
        TIntakeSource source;
        source.Bytes = file;
        return source;
    };
    request.MaxTextureSize = 16384;
    request.SendBand = [&](std::shared_ptr<TIntakeBand> band, std::function<void()> bandTaken) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            ++run.Bands;
            const size_t bpp = band->Format.BytesPerPixel();
            for (const TIntakeBand::TLevelRows &rows : band->Levels) {
                if (rows.Level == 0)
                    continue;
                const size_t rowBytes = std::max<size_t>(1, band->Width >> rows.Level) * bpp;
                const size_t levelBytes = rowBytes * std::max<size_t>(1, band->Height >> rows.Level);
                if (run.SmallerLevels.size() < size_t(rows.Level))
                    run.SmallerLevels.resize(size_t(rows.Level));
                std::vector<uint8_t> &level = run.SmallerLevels[size_t(rows.Level - 1)];
                level.resize(levelBytes);
                EXPECT_LE(rows.FirstRow * rowBytes + rows.Pixels.size(), levelBytes);
                std::copy(rows.Pixels.begin(), rows.Pixels.end(), level.begin() + long(rows.FirstRow * rowBytes));
            }
        }
        bandTaken();
        return true;
    };
    request.SendBlocks = [&](std::shared_ptr<const TStoredBlocks> blocks, TPixelFormat, bool) {
        // On the worker, which made every allocation counted here.
        const size_t held = HeldBytes();
        const std::lock_guard<std::mutex> guard(lock);
        run.HeldAtOffer = held > heldAtFetch ? held - heldAtFetch : 0;
        ++run.Offers;
        run.Offered = blocks;
        return taken;
    };
    request.Done = [&](TIntakeResult &r) {
        run.Result = std::move(r);
        done = true;
    };
    intake.Start(std::move(request));
    EXPECT_TRUE(WaitUntil([&] { return done; })) << "no result";
    return run;
}

} // namespace

// A GPU texture file drawn as stored goes to the taker as its blocks, never
// as bands; its scores and thumbnail still come from its decoded texels.
// Where the taker declines the blocks (its driver lacks the format), the
// file goes as bands, with its own smaller levels.
TEST(IntakeBands, AFileDrawnAsStoredSendsItsBlocksInPlaceOfBands)
{
    // 64 x 64 BC1, its full chain; level 0 a ramp of green from dark at the
    // top to bright at the bottom, a row of blocks at a time, so that its
    // tiles meet with a seam across y. The smaller levels are all bright
    // green, unlike any built from level 0.
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t side = 64; side >= 1; side /= 2)
        levels.push_back(RepeatBlock(SolidBc1Block(0x07E0), side, side));
    const size_t rowBytes = levels[0].size() / 16;
    for (uint16_t row = 0; row < 16; ++row) {
        const std::vector<uint8_t> ramp = RepeatBlock(SolidBc1Block(uint16_t((row * 4) << 5)), 64, 4);
        std::copy(ramp.begin(), ramp.end(), levels[0].begin() + long(row * rowBytes));
    }
    TDdsLayout layout;
    layout.Width = layout.Height = 64;
    const std::vector<uint8_t> dds = WriteDds(layout, levels);
    const std::atomic<bool> never{false};
    TIntakeSource source;
    source.Bytes = dds;
    TIntakeResult whole = CImageIntake::Decode(std::move(source), 16384, never);
    ASSERT_EQ(whole.Status, isOk);
    MeasureImageSeams(whole);
    ASSERT_EQ(whole.FileLevels.size(), levels.size() - 1);

    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "blocks taken" : "blocks declined");
        const TBlocksRun run = RunBlocks(dds, taken);
        const TIntakeResult &result = run.Result;
        ASSERT_EQ(result.Status, isOk);
        EXPECT_TRUE(result.Banded);
        EXPECT_EQ(run.Offers, 1);
        ASSERT_TRUE(run.Offered);
        EXPECT_EQ(run.Offered->Levels, levels) << "the file's own blocks, every level";
        EXPECT_EQ(run.Bands > 0, !taken);
        if (!taken) {
            ASSERT_EQ(run.SmallerLevels.size(), whole.FileLevels.size());
            for (size_t i = 0; i < whole.FileLevels.size(); ++i) {
                const TPixelImage &level = whole.FileLevels[i];
                EXPECT_TRUE(run.SmallerLevels[i] == std::vector<uint8_t>(level.Data(), level.Data() + level.Bytes()))
                    << "level " << i + 1 << " is not the file's own";
            }
        }
        EXPECT_EQ(result.StoredFormat, whole.StoredFormat);
        ASSERT_TRUE(result.HasSeams);
        EXPECT_EQ(result.Seams.X, whole.Seams.X);
        EXPECT_EQ(result.Seams.Y, whole.Seams.Y);
        EXPECT_GT(result.Seams.Y, 1.5) << "bright meets dark at the tile's edge";
        ASSERT_EQ(result.Thumbnail.Width(), 64u);
        EXPECT_TRUE(result.Image.Empty());
    }
}

// The smaller levels of a file whose blocks go in as stored are never
// decoded: they would hold a third as many texels again as level 0, and
// cost their decoding, for nothing. Seen in what the worker holds when it
// offers the blocks: level 0's texels and the blocks, not the levels. A
// file whose smaller level does not inflate is refused before anything is
// offered or sent, whatever the taker would do.
TEST(IntakeBands, BlocksPutInAsStoredLeaveTheSmallerLevelsUndecoded)
{
#ifndef TT_ALLOCATOR_STATS
    GTEST_SKIP() << "needs the address sanitizer's allocator statistics";
#endif
    // 1024 x 1024 BC1 (RGB8 decoded), its full chain, Zstandard-compressed.
    constexpr uint32_t side = 1024;
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t s = side; s >= 1; s /= 2)
        levels.push_back(RepeatBlock(SolidBc1Block(uint16_t(0x0801 * levels.size())), s, s));
    TKtxLayout layout;
    layout.VkFormat = 131;
    layout.Width = layout.Height = side;
    layout.Scheme = 2;
    const std::vector<uint8_t> ktx = WriteKtx2(layout, levels);
    // Level 1's stream cut short: its length in the level index halved.
    std::vector<uint8_t> damaged = ktx;
    uint8_t *length = damaged.data() + 80 + 24 + 8;
    uint64_t bytes = 0;
    for (int i = 0; i < 8; ++i)
        bytes |= uint64_t(length[i]) << (8 * i);
    ASSERT_GT(bytes, 1u);
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t((bytes / 2) >> (8 * i));

    const size_t levelZero = size_t(side) * side * 3, smaller = levelZero / 3;
    size_t blocks = 0;
    for (const std::vector<uint8_t> &level : levels)
        blocks += level.size();
    // What a band sender for the picture holds of its own when it is made.
    size_t sender = 0;
    {
        const std::atomic<bool> never{false};
        const size_t before = HeldBytes();
        const CBandSender probe(side, side, Rgb8, never, [](std::shared_ptr<TIntakeBand>, std::function<void()>) {
            return false;
        });
        sender = HeldBytes() - before;
    }
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "blocks taken" : "blocks declined");
        const TBlocksRun run = RunBlocks(ktx, taken);
        ASSERT_EQ(run.Result.Status, isOk);
        ASSERT_EQ(run.Offers, 1);
        EXPECT_GE(run.HeldAtOffer, levelZero) << "level 0's texels are counted";
        EXPECT_LT(run.HeldAtOffer, levelZero + blocks + sender + smaller / 2)
            << "the smaller levels (" << smaller << " bytes) were decoded before the blocks were offered";
        EXPECT_EQ(run.SmallerLevels.size(), taken ? 0u : levels.size() - 1);

        const TBlocksRun refused = RunBlocks(damaged, taken);
        EXPECT_EQ(refused.Result.Status, isInvalid);
        EXPECT_EQ(refused.Offers, 0);
        EXPECT_EQ(refused.Bands, 0);
    }
}

