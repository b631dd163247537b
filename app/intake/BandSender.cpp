// Ships a worker-decoded picture to the UI thread band by band, its mipmap rows made on the way;
// a small in-flight limit keeps memory to a few bands while the window catches up.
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
                         TPost Post, bool Values)
    : Width(Width), Height(Height), Format(Format), Srgb(!Values && SrgbFiltering() && SrgbTextureFormat(Format)),
      Bpp(Format.BytesPerPixel()), Cancel(Cancel), Post(std::move(Post)), Mipmaps(Width, Height, Format)
{
    Mipmaps.SetLinearLight(Srgb);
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
