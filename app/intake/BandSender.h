// CBandSender and TIntakeBand: a decoded picture sent to the window's texture a band at a time,
// with its smaller mipmap levels, so that no level is held whole and uploads stay short.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "image/MipmapBands.h"
#include "image/PixelImage.h"

// One band of a picture on its way to the window's texture: rows of level 0
// and the rows of the smaller levels under them (the last band also brings
// the smallest levels whole).
struct TIntakeBand {
    // The picture's size and kind.
    uint32_t Width = 0;
    uint32_t Height = 0;
    TPixelFormat Format;
    // An sRGB texture whose levels were averaged in linear light.
    bool Srgb = false;
    // The first band of the picture: the texture to fill is (re)begun.
    bool First = false;
    struct TLevelRows {
        int Level = 0;
        uint32_t FirstRow = 0;
        uint32_t Rows = 0;
        std::vector<uint8_t> Pixels;
    };
    std::vector<TLevelRows> Levels;
    // The last band: the cut-out thresholds of the whole chain.
    TCutoutLevels Cutout;
};

// Sends a picture that is decoded on a worker to the user-interface thread
// a band at a time, with its mipmap levels made on the worker and the
// thumbnail's samples taken on the way, so that the upload is a run of
// short steps and no level is ever held whole. At most a few bands are on
// their way at once: the worker waits for the window to take them.
class CBandSender {
public:
    // Hands a band to the user-interface thread; false when it could not be
    // sent (the band is then counted as taken). Taken must be called once
    // the band has been dealt with, or dropped.
    using TPost = std::function<bool(std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken)>;

    // With Values the picture is data, never an sRGB texture (see
    // TIntakeRequest::Values).
    CBandSender(uint32_t Width, uint32_t Height, TPixelFormat Format, const std::atomic<bool> &Cancel, TPost Post,
                bool Values = false);

    uint32_t BandRows() const { return Mipmaps.BandRows(); }
    // Sends the next BandRows() rows of level 0, packed; false when the
    // request was cancelled meanwhile.
    bool AddBand(const uint8_t *Rows);
    // Sends the rest of the chain after the last band; false when cancelled.
    bool Finish();
    // Sends every band of a whole image.
    bool SendImage(const TPixelImage &Image);
    // Sends a whole image with the levels below it that its file holds
    // (level 1 first), in place of built ones; a chain the file leaves short
    // is completed by halving its last level.
    bool SendImageWithLevels(const TPixelImage &Image, const std::vector<TPixelImage> &Levels);
    // The thumbnail's samples (see SampleThumbnailRows), once every band is
    // in.
    TPixelImage TakeThumbnail() { return std::move(Thumbnail); }

private:
    bool Send(std::shared_ptr<TIntakeBand> Band);
    // Sends rows of one level of Width pixels as bands of about a band's
    // bytes each.
    bool SendLevel(int Level, uint32_t LevelWidth, uint32_t LevelHeight, const uint8_t *Pixels, bool First);

    struct TFlow {
        std::mutex Lock;
        std::condition_variable Room;
        int InFlight = 0;
    };
    uint32_t Width, Height;
    TPixelFormat Format;
    // Taken from the tool's choice when the picture starts, so that its
    // levels and its texture agree whatever is chosen meanwhile.
    bool Srgb;
    size_t Bpp;
    const std::atomic<bool> &Cancel;
    TPost Post;
    CMipmapBands Mipmaps;
    uint32_t Sent = 0; // bands of level 0 sent
    TPixelImage Thumbnail;
    std::shared_ptr<TFlow> Flow = std::make_shared<TFlow>();
};
