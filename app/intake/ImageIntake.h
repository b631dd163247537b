// Takes pictures from any source to pixels ready for upload on a worker thread, so large pictures
// never stall the window; statuses are classified here and worded in PictureProblem.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/intake/BandSender.h"
#include "toolkit/Bitmap.h"
#include "image/PixelImage.h"
#include "image/SeamScore.h"
#include "image/StoredBlocks.h"

class TUiThreadPoster;

// How a request ended. The pipeline only classifies; the caller chooses the
// words (a paste says "Invalid bitmap in the clipboard", a file load
// "Invalid bitmap in the file", in a box or in the title).
enum TIntakeStatus {
    isOk,             // Image holds the pixels, ready to upload
    isUnreachable,    // the source could not be read at all (the clipboard is held, a file cannot be opened)
    isNoImage,        // the source offers no image
    isInvalid,        // an image is offered but does not decode
    isNotPowerOfTwo,  // Width or Height is not a power of two
    isTooLarge,       // larger than the decoders hold (Limit 0) or than GL takes (Limit = GL's largest size)
    isOutOfMemory,    // the pixels could not be allocated
    isUnreadable,     // a decoded bitmap whose pixels cannot be read
    isNoContext,      // there is no GL context to take the picture
    isRefused,        // a kind of picture that is not shown (a cube map, ASTC, ...): Refusal says which
};

// What a fetch step hands to the pipeline: encoded bytes of any picture
// type (PNG goes through the fast decoder, the rest through the toolkit),
// or a bitmap that is already decoded; or a Status other than isOk that
// ends the request (with Width and Height when known).
struct TIntakeSource {
    TIntakeStatus Status = isOk;
    int Width = 0;
    int Height = 0;
    // With isUnreachable: the system's error number, when there is one.
    int Error = 0;
    std::vector<uint8_t> Bytes;
    // The type the source's name gives (a file's extension, "tga"), for the
    // types that cannot be told from their bytes.
    std::string Format;
    std::unique_ptr<TBitmap> Bitmap;
    // When set, and Bytes do not decode, the pipeline asks it for another
    // source (the clipboard's next offered type).
    std::function<TIntakeSource(const std::atomic<bool> &Cancel)> Fallback;
};

struct TIntakeResult {
    TIntakeStatus Status = isNoImage;
    // The image's size whenever it is known, also for most refusals.
    int Width = 0;
    int Height = 0;
    // With isTooLarge: GL's largest texture size when that was the limit.
    int Limit = 0;
    // With isUnreachable: the system's error number, when there is one.
    int Error = 0;
    // With isOk: the pixels, top row first, in the picture's own format
    // (its channels and depth).
    TPixelImage Image;
    // With isOk from a GPU texture file: the levels below Image that the
    // file holds itself (level 1 first), shown in place of built ones; and
    // how the file stores its texels ("BC7", "BC1 + file mipmaps"), empty
    // for other pictures.
    std::vector<TPixelImage> FileLevels;
    std::string StoredFormat;
    // With isOk from a block-compressed file with a full chain: its blocks
    // as stored, put into the texture in place of the decoded levels where
    // the driver takes the format (texture/CompressedUpload).
    std::shared_ptr<const TStoredBlocks> Blocks;
    // With isRefused: why ("Cube maps are not shown").
    std::string Refusal;
    // With isOk from a request: the image's seam scores, measured on the
    // worker before the result is handed over.
    bool HasSeams = false;
    TSeamScore Seams;
    // With isOk from a request that takes bands: the pixels went out as
    // bands and Image is empty; Thumbnail holds the thumbnail's samples.
    bool Banded = false;
    TPixelImage Thumbnail;
};

// One request: where the picture comes from and what to do with it.
struct TIntakeRequest {
    // Runs on the worker thread. Cancel becomes true when a newer request
    // or the pipeline's end supersedes this one; long fetches look at it.
    std::function<TIntakeSource(const std::atomic<bool> &Cancel)> Fetch;
    // GL's largest texture size (GL_MAX_TEXTURE_SIZE), read by the caller
    // with the context current: a larger image is refused from its header.
    int MaxTextureSize = 0;
    // Data rather than colour (a material's normal, roughness, height or
    // occlusion map): the bands keep their values and their levels are
    // averaged as values, whatever the sRGB choice.
    bool Values = false;
    // On the user-interface thread, each at most once, never for a request
    // that was superseded. Sized: as soon as the image's size is known
    // (optional). Done: with the result, when the work is over; the GL
    // upload of Result.Image belongs here.
    std::function<void(int Width, int Height)> Sized;
    std::function<void(TIntakeResult &Result)> Done;
    // Optional, on the user-interface thread: when set, the pixels come as
    // bands with their mipmap levels (see CBandSender), each as soon as it
    // is ready, all before Done, whose result is then Banded. A band that
    // is First starts the picture over (a decoder can give up part-way and
    // leave the picture to another).
    std::function<void(TIntakeBand &Band)> Band;
    // Optional, in place of Band: each band on the intake's worker, for a
    // taker that uploads off the user-interface thread; it runs Taken once
    // it has dealt with the band (from any thread), and answers false when
    // it cannot take it (Taken not run).
    std::function<bool(std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken)> SendBand;
    // Optional, with SendBand: a GPU texture file whose blocks are to be
    // drawn as stored offers them here (see CBandSender::SendBlocks) in
    // place of its bands; its scores and thumbnail are still taken from
    // its decoded texels, on the intake's worker.
    CBandSender::TPostBlocks SendBlocks;
};

// A result that ends a request: Status, with the size and GL's largest
// size when they are known.
TIntakeResult IntakeEnded(TIntakeStatus Status, int Width = 0, int Height = 0, int Limit = 0);

// Takes pictures from any source to pixels ready for upload, off the
// user-interface thread: fetch, decode, the paste's checks (power of two,
// size limits read from the header before any pixel is decoded), then the
// result goes back to the user-interface thread. One worker thread does the
// work; the newest request supersedes any under way, whose result is
// dropped, so nothing is uploaded twice and at most one decoded image waits
// at any time. Make, use and destroy it on the user-interface thread.
class CImageIntake {
public:
    CImageIntake();
    // Cancels what is under way and waits for the worker to stop.
    ~CImageIntake();
    CImageIntake(const CImageIntake &) = delete;
    CImageIntake &operator=(const CImageIntake &) = delete;

    // Starts a request; the one under way, if any, is superseded.
    void Start(TIntakeRequest Request);
    // Drops every request; no callback runs afterwards for them.
    void Cancel();
    // Whether a request is under way: started, and its Done not yet run.
    bool Busy() const { return FBusy; }

    // The worker's steps on their own, for measuring and testing: decodes
    // a source as a request does (without fetching or posting).
    static TIntakeResult Decode(TIntakeSource Source, int MaxTextureSize, const std::atomic<bool> &Cancel,
                                const std::function<void(int, int)> &Sized = nullptr);
    // The same, with the pixels sent through a CBandSender that Bands makes
    // for the image's size; the result is then Banded, its Image empty.
    using TBandsFor =
        std::function<std::unique_ptr<CBandSender>(uint32_t Width, uint32_t Height, TPixelFormat Format)>;
    static TIntakeResult DecodeBands(TIntakeSource Source, int MaxTextureSize, const std::atomic<bool> &Cancel,
                                     const std::function<void(int, int)> &Sized, const TBandsFor &Bands);

private:
    struct TJob;
    void Work();
    void Deliver(uint64_t Number);

    std::mutex Lock;
    std::condition_variable Wake;
    std::shared_ptr<TJob> Pending;      // waiting for the worker
    std::shared_ptr<TJob> Running;      // on the worker
    std::shared_ptr<TJob> Finished;     // result waiting for the UI thread
    uint64_t Newest = 0;                // number of the latest request
    bool Stopping = false;
    bool FBusy = false;
    std::unique_ptr<TUiThreadPoster> Poster;
    std::thread Worker;
};

// The longest side of a picture held at two bytes a sample (16-bit or half
// float): beyond it such a picture is refused as too large.
constexpr int WideSampleSide = 8192;

// Measures the seams of a decoded isOk result's Image into its Seams.
void MeasureImageSeams(TIntakeResult &Result);
