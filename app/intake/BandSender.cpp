// Ships a worker-decoded picture to the UI thread band by band, its mipmap rows made on the way;
// a small in-flight limit keeps memory to a few bands while the window catches up.
#include "app/intake/BandSender.h"

#include <chrono>
#include <cstring>

#include "texture/Thumbnail.h"

namespace {

// Bands on their way at once: enough to keep the window busy while the
// next is made, few enough to hold only a few megabytes.
constexpr int MaxInFlight = 3;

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
                         TPost Post)
    : Width(Width), Height(Height), Format(Format), Bpp(Format.BytesPerPixel()), Cancel(Cancel), Post(std::move(Post)),
      Mipmaps(Width, Height, Format)
{
}

bool CBandSender::Send(std::shared_ptr<TIntakeBand> Band)
{
    Band->Width = Width;
    Band->Height = Height;
    Band->Format = Format;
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
    if (Cancel)
        return false;
    const uint32_t rows = Mipmaps.BandRows();
    const uint32_t firstRow = Sent * rows;
    SampleThumbnailRows(Rows, firstRow, rows, Width, Height, Format, Thumbnail);
    auto band = std::make_shared<TIntakeBand>();
    band->First = Sent == 0;
    band->Levels.push_back(Copy(0, firstRow, rows, Rows, size_t(Width) * rows * Bpp));
    Mipmaps.AddBand(Rows, [&](const CMipmapBands::TRows &level) {
        band->Levels.push_back(Copy(level.Level, level.FirstRow, level.Rows, level.Pixels,
                                    size_t(level.Width) * level.Rows * Bpp));
    });
    ++Sent;
    return Send(std::move(band));
}

bool CBandSender::Finish()
{
    if (Cancel)
        return false;
    auto band = std::make_shared<TIntakeBand>();
    Mipmaps.Finish([&](const CMipmapBands::TRows &level) {
        band->Levels.push_back(Copy(level.Level, level.FirstRow, level.Rows, level.Pixels,
                                    size_t(level.Width) * level.Rows * Bpp));
    });
    band->Cutout = Mipmaps.CutoutLevels();
    return band->Levels.empty() || Send(std::move(band));
}

bool CBandSender::SendImage(const TPixelImage &Image)
{
    const size_t bandBytes = Image.RowBytes() * BandRows();
    for (uint32_t y = 0; y < Height; y += BandRows())
        if (!AddBand(Image.Data() + size_t(y / BandRows()) * bandBytes))
            return false;
    return Finish();
}
