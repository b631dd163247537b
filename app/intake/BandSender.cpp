// Ships a worker-decoded picture to the UI thread band by band, its mipmap rows made on a thread of
// its own; a small in-flight limit keeps memory to a few bands while the window catches up.
#include "app/intake/BandSender.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "image/LinearLight.h"
#include "image/Mipmaps.h"
#include "texture/Thumbnail.h"

namespace {

// Bands on their way at once: enough to keep the window busy while the
// next is made, few enough to hold only a few megabytes.
constexpr int MaxInFlight = 3;
// Rooms for level 0's bands kept for reuse: those in flight, those waiting
// for the sender's thread and the one being decoded.
constexpr size_t MaxSpare = MaxInFlight + 4;

TIntakeBand::TLevelRows Copy(int level, uint32_t firstRow, uint32_t rows, const uint8_t *pixels, size_t bytes)
{
    TIntakeBand::TLevelRows out;
    out.Level = level;
    out.FirstRow = firstRow;
    out.Rows = rows;
    out.Pixels.assign(pixels, pixels + bytes);
    return out;
}

} // namespace

CBandSender::CBandSender(uint32_t Width, uint32_t Height, TPixelFormat Format, const std::atomic<bool> &Cancel,
                         TPost Post, bool Values, TPostBlocks PostBlocks)
    : Width(Width), Height(Height), Format(Format), Srgb(!Values && SrgbFiltering() && SrgbTextureFormat(Format)),
      Bpp(Format.BytesPerPixel()), Cancel(Cancel), Post(std::move(Post)), PostBlocks(std::move(PostBlocks)),
      Mipmaps(Width, Height, Format)
{
    Mipmaps.SetLinearLight(Srgb);
    Flow->SpareBytes = size_t(Width) * Mipmaps.BandRows() * Bpp;
}

uint8_t *CBandSender::NextBand()
{
    if (Next.empty()) {
        {
            const std::lock_guard<std::mutex> lock(Flow->Lock);
            if (!Flow->Spare.empty()) {
                Next = std::move(Flow->Spare.back());
                Flow->Spare.pop_back();
            }
        }
        if (Next.empty())
            Next.resize(Flow->SpareBytes);
    }
    return Next.data();
}

bool CBandSender::Send(std::shared_ptr<TIntakeBand> Band)
{
    Band->Width = Width;
    Band->Height = Height;
    Band->Format = Format;
    Band->Srgb = Srgb;
    {
        // The wait looks at Cancel now and then: a window that closes drops
        // the bands still queued without taking them.
        std::unique_lock<std::mutex> lock(Flow->Lock);
        while (Flow->InFlight >= MaxInFlight && !Cancel)
            Flow->Room.wait_for(lock, std::chrono::milliseconds(20));
        if (Cancel)
            return false;
        ++Flow->InFlight;
    }
    auto taken = [flow = Flow] {
        {
            const std::lock_guard<std::mutex> lock(flow->Lock);
            --flow->InFlight;
        }
        flow->Room.notify_one();
    };
    if (!Post(std::move(Band), taken))
        taken();
    return !Cancel;
}

bool CBandSender::AddBand(const uint8_t *Rows)
{
    std::memcpy(NextBand(), Rows, Flow->SpareBytes);
    return AddBand();
}

bool CBandSender::AddBand()
{
    if (Cancel || Next.empty())
        return false;
    {
        std::unique_lock<std::mutex> lock(StageLock);
        if (!Stager.joinable())
            Stager = std::thread([this] { Stage(); });
        // Waits as the band flow does, looking at Cancel now and then.
        while (Waiting.size() >= 2 && !Cancel && !Unsent)
            StageChanged.wait_for(lock, std::chrono::milliseconds(20));
        if (Cancel || Unsent)
            return false;
        Waiting.push_back(std::move(Next));
    }
    Next = std::vector<uint8_t>();
    StageChanged.notify_all();
    return true;
}

void CBandSender::Stage()
{
    // Started by the decoder's thread, it has the decoder's lowered
    // priority already (Linux gives a thread its maker's); lowered again it
    // would wait behind every other program on a busy machine, and the
    // decoder with it.
    for (;;) {
        std::vector<uint8_t> rows;
        {
            std::unique_lock<std::mutex> lock(StageLock);
            StageChanged.wait(lock, [this] { return Closing || !Waiting.empty(); });
            if (Waiting.empty())
                return;
            rows = std::move(Waiting.front());
            Waiting.pop_front();
            Processing = true;
        }
        StageChanged.notify_all();
        if (!Unsent && !Cancel)
            Process(std::move(rows));
        {
            const std::lock_guard<std::mutex> lock(StageLock);
            Processing = false;
        }
        StageChanged.notify_all();
    }
}

bool CBandSender::Drain()
{
    std::unique_lock<std::mutex> lock(StageLock);
    while ((Processing || !Waiting.empty()) && !Cancel)
        StageChanged.wait_for(lock, std::chrono::milliseconds(20));
    // Cancelled: what waits is dropped, and what is being processed ends
    // soon (its send gives up).
    Waiting.clear();
    StageChanged.wait(lock, [this] { return !Processing; });
    return !Unsent && !Cancel;
}

CBandSender::~CBandSender()
{
    {
        // Bands not yet processed are of no more use.
        const std::lock_guard<std::mutex> lock(StageLock);
        Closing = true;
        Waiting.clear();
    }
    StageChanged.notify_all();
    if (Stager.joinable())
        Stager.join();
}

TPixelImage CBandSender::TakeThumbnail()
{
    Drain();
    return std::move(Thumbnail);
}

void CBandSender::Process(std::vector<uint8_t> Filled)
{
    const uint32_t rows = Mipmaps.BandRows();
    const uint32_t firstRow = Sent * rows;
    const uint8_t *Rows = Filled.data();
    if (OnRows)
        OnRows(Rows, rows);
    SampleThumbnailRows(Rows, firstRow, rows, Width, Height, Format, Thumbnail);
    // Level 0's rows travel in the room they were decoded into, which comes
    // back to the spares once the band is dealt with, wherever that is.
    std::shared_ptr<TIntakeBand> band(new TIntakeBand(), [flow = Flow](TIntakeBand *gone) {
        if (!gone->Levels.empty() && gone->Levels[0].Level == 0 &&
            gone->Levels[0].Pixels.size() == flow->SpareBytes) {
            const std::lock_guard<std::mutex> lock(flow->Lock);
            if (flow->Spare.size() < MaxSpare)
                flow->Spare.push_back(std::move(gone->Levels[0].Pixels));
        }
        delete gone;
    });
    band->First = Sent == 0;
    TIntakeBand::TLevelRows top;
    top.FirstRow = firstRow;
    top.Rows = rows;
    top.Pixels = std::move(Filled);
    band->Levels.push_back(std::move(top));
    Mipmaps.AddBand(Rows, [&](const CMipmapBands::TRows &level) {
        band->Levels.push_back(Copy(level.Level, level.FirstRow, level.Rows, level.Pixels,
                                    size_t(level.Width) * level.Rows * Bpp));
    });
    ++Sent;
    if (!Send(std::move(band))) {
        const std::lock_guard<std::mutex> lock(StageLock);
        Unsent = true;
    }
}

bool CBandSender::Finish()
{
    if (!Drain())
        return false;
    auto band = std::make_shared<TIntakeBand>();
    Mipmaps.Finish([&](const CMipmapBands::TRows &level) {
        band->Levels.push_back(Copy(level.Level, level.FirstRow, level.Rows, level.Pixels,
                                    size_t(level.Width) * level.Rows * Bpp));
    });
    band->Cutout = Mipmaps.CutoutLevels();
    return band->Levels.empty() || Send(std::move(band));
}

bool CBandSender::SendBlocks(const TPixelImage &Image, std::shared_ptr<const TStoredBlocks> Blocks)
{
    if (!PostBlocks || !Blocks || Cancel || Image.Width() != Width || Image.Height() != Height ||
        !PostBlocks(std::move(Blocks), Format, Srgb))
        return false;
    SampleThumbnailRows(Image.Data(), 0, Height, Width, Height, Format, Thumbnail);
    return !Cancel;
}

bool CBandSender::SendImage(const TPixelImage &Image)
{
    const size_t bandBytes = Image.RowBytes() * BandRows();
    for (uint32_t y = 0; y < Height; y += BandRows())
        if (!AddBand(Image.Data() + size_t(y / BandRows()) * bandBytes))
            return false;
    return Finish();
}

bool CBandSender::SendLevel(int Level, uint32_t LevelWidth, uint32_t LevelHeight, const uint8_t *Pixels, bool First)
{
    const size_t rowBytes = size_t(LevelWidth) * Bpp;
    const uint32_t rows = uint32_t(std::max<size_t>(1, (size_t(Width) * BandRows() * Bpp) / rowBytes));
    for (uint32_t y = 0; y < LevelHeight; y += rows) {
        if (Cancel)
            return false;
        const uint32_t count = std::min(rows, LevelHeight - y);
        const uint8_t *at = Pixels + rowBytes * y;
        if (Level == 0)
            SampleThumbnailRows(at, y, count, Width, Height, Format, Thumbnail);
        auto band = std::make_shared<TIntakeBand>();
        band->First = First && y == 0;
        band->Levels.push_back(Copy(Level, y, count, at, rowBytes * count));
        if (!Send(std::move(band)))
            return false;
    }
    return true;
}

bool CBandSender::SendImageWithLevels(const TPixelImage &Image, const std::vector<TPixelImage> &Levels)
{
    if (!SendLevel(0, Width, Height, Image.Data(), true))
        return false;
    int level = 1;
    for (const TPixelImage &stored : Levels)
        if (!SendLevel(level++, stored.Width(), stored.Height(), stored.Data(), false))
            return false;
    // The rest of the chain, built from the file's last level.
    const TPixelImage &last = Levels.empty() ? Image : Levels.back();
    uint32_t width = last.Width(), height = last.Height();
    std::vector<uint8_t> above(last.Data(), last.Data() + last.Bytes()), below;
    while (width > 1 || height > 1) {
        const uint32_t w = std::max<uint32_t>(1, width / 2), h = std::max<uint32_t>(1, height / 2);
        below.resize(size_t(w) * h * Bpp);
        // Built as the picture's own levels are, in light for an sRGB texture.
        if (Srgb)
            HalveImageLinearLight(above.data(), width, height, Format, below.data());
        else
            HalveImage(above.data(), width, height, Format, below.data());
        if (!SendLevel(level++, w, h, below.data(), false))
            return false;
        above.swap(below);
        width = w;
        height = h;
    }
    return true;
}
