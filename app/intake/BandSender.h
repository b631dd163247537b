// CBandSender and TIntakeBand: a decoded picture sent to the window's texture a band at a time,
// with its smaller mipmap levels, so that no level is held whole and uploads stay short.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "image/MipmapBands.h"
#include "image/PixelImage.h"

struct TStoredBlocks;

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
// their way at once: the worker waits for the window to take them. The
// levels, the thumbnail and the rows' other readers (OnRows) run on a
// thread of the sender's own while the decoder goes on with the next band,
// so that decoding and the work on the decoded rows share the processor's
// cores; at most two bands wait between the two.
class CBandSender {
public:
    // Hands a band to the user-interface thread; false when it could not be
    // sent (the band is then counted as taken). Taken must be called once
    // the band has been dealt with, or dropped.
    using TPost = std::function<bool(std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken)>;
    // Puts a GPU texture file's blocks as stored into the picture's texture
    // in place of bands (as the format's sRGB kind with Srgb; Format is how
    // the picture decodes), and answers whether they went in; the decoder
    // waits for the answer.
    using TPostBlocks =
        std::function<bool(std::shared_ptr<const TStoredBlocks> Blocks, TPixelFormat Format, bool Srgb)>;

    // With Values the picture is data, never an sRGB texture (see
    // TIntakeRequest::Values). Without PostBlocks, SendBlocks always
    // declines.
    CBandSender(uint32_t Width, uint32_t Height, TPixelFormat Format, const std::atomic<bool> &Cancel, TPost Post,
                bool Values = false, TPostBlocks PostBlocks = nullptr);
    // Waits for the bands added to be dealt with (or dropped, once
    // cancelled).
    ~CBandSender();
    CBandSender(const CBandSender &) = delete;
    CBandSender &operator=(const CBandSender &) = delete;

    // Runs with every band of level 0 added, in order, on the sender's
    // thread, before its levels are made (set before the first band): the
    // seams can be measured there too.
    void SetOnRows(std::function<void(const uint8_t *Rows, uint32_t Count)> Value) { OnRows = std::move(Value); }

    uint32_t BandRows() const { return Mipmaps.BandRows(); }
    // Room for the next BandRows() rows of level 0, packed, to decode into:
    // AddBand() then sends them as they are, without a copy. The room comes
    // back for a later band once the taker is done with it.
    uint8_t *NextBand();
    // Sends the rows NextBand() gave, filled; false when the request was
    // cancelled meanwhile. The rows' levels are made after it returns.
    bool AddBand();
    // Sends the next BandRows() rows of level 0, packed (a copy of them).
    bool AddBand(const uint8_t *Rows);
    // Sends the rest of the chain after the last band, once every band
    // added is sent; false when cancelled.
    bool Finish();
    // Sends every band of a whole image.
    bool SendImage(const TPixelImage &Image);
    // Sends a whole image with the levels below it that its file holds
    // (level 1 first), in place of built ones; a chain the file leaves short
    // is completed by halving its last level.
    bool SendImageWithLevels(const TPixelImage &Image, const std::vector<TPixelImage> &Levels);
    // A decoded GPU texture file whose blocks as stored are to be drawn:
    // the blocks go to the texture in place of any band, and the thumbnail
    // is sampled from Image. False when the taker did not put them in (or
    // there is none): the picture then goes as bands.
    bool SendBlocks(const TPixelImage &Image, std::shared_ptr<const TStoredBlocks> Blocks);
    // The thumbnail's samples (see SampleThumbnailRows), once every band is
    // in.
    TPixelImage TakeThumbnail();

private:
    bool Send(std::shared_ptr<TIntakeBand> Band);
    // On the sender's thread: a band of level 0, its levels made and sent.
    void Process(std::vector<uint8_t> Filled);
    void Stage();
    // Waits until every band added has been processed; false when one could
    // not be sent.
    bool Drain();
    // Sends rows of one level of Width pixels as bands of about a band's
    // bytes each.
    bool SendLevel(int Level, uint32_t LevelWidth, uint32_t LevelHeight, const uint8_t *Pixels, bool First);

    struct TFlow {
        std::mutex Lock;
        std::condition_variable Room;
        int InFlight = 0;
        // Rooms for level 0's bands that takers are done with.
        size_t SpareBytes = 0;
        std::vector<std::vector<uint8_t>> Spare;
    };
    uint32_t Width, Height;
    TPixelFormat Format;
    // Taken from the tool's choice when the picture starts, so that its
    // levels and its texture agree whatever is chosen meanwhile.
    bool Srgb;
    size_t Bpp;
    const std::atomic<bool> &Cancel;
    TPost Post;
    TPostBlocks PostBlocks;
    CMipmapBands Mipmaps;
    // The room NextBand gave, until AddBand sends it.
    std::vector<uint8_t> Next;
    std::function<void(const uint8_t *Rows, uint32_t Count)> OnRows;
    // Bands added and not yet processed, and the sender's thread, started
    // with the first.
    std::mutex StageLock;
    std::condition_variable StageChanged;
    std::deque<std::vector<uint8_t>> Waiting;
    bool Processing = false;
    bool Closing = false;
    bool Unsent = false;
    std::thread Stager;
    uint32_t Sent = 0; // bands of level 0 sent
    TPixelImage Thumbnail;
    std::shared_ptr<TFlow> Flow = std::make_shared<TFlow>();
};
