// The intake pipeline's worker: fetch, decode (PNGs streamed into bands), the paste's checks and
// seam measurement off the UI thread, with newer requests superseding older ones.
#include "app/intake/ImageIntake.h"

#include <algorithm>
#include <vector>

#include "image/PowerOfTwo.h"
#include "platform/ImageReader.h"
#include "platform/ThreadPriority.h"
#include "platform/UiThread.h"
#include "texture/BitmapPixels.h"
#include "util/StartupTrace.h"
#include "image/BlockDecode.h"
#include "image/DdsPicture.h"
#include "image/ExrPicture.h"
#include "image/KtxPicture.h"
#include "image/PngDecoder.h"
#include "image/PngRowStream.h"
#include "image/SeamScore.h"
#include "image/StbPicture.h"
#include "image/TiffPicture.h"

struct CImageIntake::TJob {
    uint64_t Number = 0;
    TIntakeRequest Request;
    std::atomic<bool> Cancel{false};
    TIntakeResult Result;
};

TIntakeResult IntakeEnded(TIntakeStatus Status, int Width, int Height, int Limit)
{
    TIntakeResult result;
    result.Status = Status;
    result.Width = Width;
    result.Height = Height;
    result.Limit = Limit;
    return result;
}

namespace {

// The paste's rules in its order: what no decoder holds, then the power of
// two, then what GL takes.
TIntakeStatus Check(int width, int height, TPixelFormat format, int maxTextureSize, int &limit)
{
    limit = 0;
    if (width <= 0 || height <= 0)
        return isInvalid;
    if (uint64_t(width) * uint64_t(height) * 4 > MaxBitmapBytes)
        return isTooLarge;
    // Two bytes a sample: twice the memory on the way and in GL.
    if (format.SampleBytes() > 1 && (width > WideSampleSide || height > WideSampleSide)) {
        limit = WideSampleSide;
        return isTooLarge;
    }
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        return isNotPowerOfTwo;
    if (width > maxTextureSize || height > maxTextureSize) {
        limit = maxTextureSize;
        return isTooLarge;
    }
    return isOk;
}

// The paste's checks on a size known from the header, then the size
// announced: an isOk result to fill, or why not.
TIntakeResult Admit(int width, int height, TPixelFormat format, int maxTextureSize,
                    const std::function<void(int, int)> &sized)
{
    int limit = 0;
    const TIntakeStatus status = Check(width, height, format, maxTextureSize, limit);
    if (status != isOk)
        return IntakeEnded(status, width, height, limit);
    if (sized)
        sized(width, height);
    return IntakeEnded(isOk, width, height);
}

// A GPU texture file's levels below the first decoded from its blocks as
// stored: the same texels its reader gives. isOk, or isOutOfMemory.
TIntakeStatus DecodeBlockLevels(const TStoredBlocks &blocks, TPixelFormat format, std::vector<TPixelImage> &levels)
{
    for (uint32_t level = 1; level < blocks.Levels.size(); ++level) {
        TPixelImage image;
        const uint32_t width = std::max<uint32_t>(1, blocks.Width >> level);
        const uint32_t height = std::max<uint32_t>(1, blocks.Height >> level);
        if (!image.Allocate(width, height, format))
            return isOutOfMemory;
        DecodeBlockLevel(blocks.Format, blocks.Levels[level].data(), width, height, image);
        levels.push_back(std::move(image));
    }
    return isOk;
}

// How a GPU texture file stores its texels, and its own levels below the
// first decoded into Result.FileLevels. With levelsLater, a file whose
// blocks can be drawn as stored leaves them undecoded: where the driver
// takes the blocks they are never needed, and should it decline them they
// can still be decoded from the blocks (DecodeBlockLevels), which fails only
// for memory, a damaged level having already kept the blocks from being
// gathered. isOk, isInvalid when a level does not decode, or isOutOfMemory.
TIntakeStatus DecodeStoredLevels(CPictureDecoder &reader, TIntakeResult &result, bool levelsLater)
{
    result.StoredFormat = reader.StoredFormat();
    result.Blocks = reader.StoredBlocks();
    if (levelsLater && result.Blocks)
        return isOk;
    for (uint32_t level = 1; level < reader.StoredLevels(); ++level) {
        TPixelImage image;
        const uint32_t width = std::max<uint32_t>(1, reader.Width() >> level);
        const uint32_t height = std::max<uint32_t>(1, reader.Height() >> level);
        if (!image.Allocate(width, height, reader.Format()))
            return isOutOfMemory;
        if (reader.DecodeLevel(level, image) != CPictureDecoder::dsOk)
            return isInvalid;
        result.FileLevels.push_back(std::move(image));
    }
    return isOk;
}

void Release(std::vector<uint8_t> &bytes)
{
    bytes.clear();
    bytes.shrink_to_fit();
}

// A source decoded whole; a GPU texture file's levels below the first left
// undecoded where its blocks may go in as stored and LevelsLater (see
// DecodeStoredLevels).
TIntakeResult DecodeSource(TIntakeSource Source, int MaxTextureSize, const std::atomic<bool> &Cancel,
                           const std::function<void(int, int)> &Sized, bool LevelsLater)
{
    // Admitted, and the pixels' room taken: an isOk result to decode into,
    // or why not.
    auto Start = [&](int width, int height, TPixelFormat format) {
        TIntakeResult result = Admit(width, height, format, MaxTextureSize, Sized);
        if (result.Status != isOk)
            return result;
        if (!result.Image.Allocate(uint32_t(width), uint32_t(height), format))
            return IntakeEnded(isOutOfMemory, width, height);
        return result;
    };
    for (;;) {
        if (Source.Status != isOk) {
            TIntakeResult ended = IntakeEnded(Source.Status, Source.Width, Source.Height);
            ended.Error = Source.Error;
            return ended;
        }
        int width = 0, height = 0;
        if (Source.Bitmap) {
            width = Source.Bitmap->Width();
            height = Source.Bitmap->Height();
            TIntakeResult result = Start(width, height, Rgb8);
            if (result.Status != isOk)
                return result;
            if (!ReadBitmapPixels(*Source.Bitmap, -1, result.Image))
                return IntakeEnded(isUnreadable, width, height);
            return result;
        }

        CPngDecoder png;
        const CPngDecoder::TStatus opened = png.Open(Source.Bytes.data(), Source.Bytes.size());
        if (opened == CPngDecoder::psOk) {
            width = int(std::min<uint32_t>(png.Width(), INT32_MAX));
            height = int(std::min<uint32_t>(png.Height(), INT32_MAX));
            TIntakeResult result = Start(width, height, png.Format());
            if (result.Status != isOk)
                return result;
            const CPngDecoder::TStatus decoded = png.Decode(result.Image, &Cancel);
            if (decoded == CPngDecoder::psOk)
                return result;
            if (decoded == CPngDecoder::psCancelled)
                return IntakeEnded(isInvalid);
        } else if (opened == CPngDecoder::psNotPng) {
            // The types with readers of their own, told by their bytes or
            // their name; a reader that takes the bytes gives the verdict.
            CExrPicture exr;
            CStbPicture stb;
            CDdsPicture dds;
            CKtxPicture ktx;
            CTiffPicture tiff;
            CPictureDecoder *reader = nullptr;
            CPictureDecoder::TStatus status = CPictureDecoder::dsNotMine;
            for (CPictureDecoder *candidate :
                 {static_cast<CPictureDecoder *>(&exr), static_cast<CPictureDecoder *>(&dds),
                  static_cast<CPictureDecoder *>(&ktx), static_cast<CPictureDecoder *>(&stb),
                  static_cast<CPictureDecoder *>(&tiff)})
                if ((status = candidate->Open(Source.Bytes.data(), Source.Bytes.size(), Source.Format)) !=
                    CPictureDecoder::dsNotMine) {
                    reader = candidate;
                    break;
                }
            if (reader) {
                if (status == CPictureDecoder::dsRefused) {
                    TIntakeResult refused = IntakeEnded(isRefused, int(std::min<uint32_t>(reader->Width(), INT32_MAX)),
                                                  int(std::min<uint32_t>(reader->Height(), INT32_MAX)));
                    refused.Refusal = reader->Refusal();
                    return refused;
                }
                if (status == CPictureDecoder::dsOk) {
                    width = int(std::min<uint32_t>(reader->Width(), INT32_MAX));
                    height = int(std::min<uint32_t>(reader->Height(), INT32_MAX));
                    TIntakeResult result = Start(width, height, reader->Format());
                    if (result.Status != isOk)
                        return result;
                    if (reader->Decode(result.Image) == CPictureDecoder::dsOk) {
                        const TIntakeStatus levels = DecodeStoredLevels(*reader, result, LevelsLater);
                        if (levels == isOk)
                            return result;
                        if (levels == isOutOfMemory)
                            return IntakeEnded(isOutOfMemory, width, height);
                    }
                }
            } else {
                // Every other type, through the toolkit.
                auto bitmap = std::make_unique<TBitmap>();
                switch (ReadImageBytes(Source.Bytes.data(), Source.Bytes.size(), Source.Format, MaxBitmapBytes,
                                       *bitmap, width, height)) {
                case irOk:
                    Release(Source.Bytes);
                    Source.Bitmap = std::move(bitmap);
                    continue;
                case irTooLarge: return IntakeEnded(isTooLarge, width, height);
                case irInvalid: break;
                }
            }
        }
        // These bytes do not decode: the source's next offer, if any.
        if (!Source.Fallback || Cancel)
            return IntakeEnded(isInvalid);
        auto fallback = std::move(Source.Fallback);
        Source = fallback(Cancel);
        if (Source.Status == isNoImage)
            return IntakeEnded(isInvalid);
    }
}

} // namespace

TIntakeResult CImageIntake::Decode(TIntakeSource Source, int MaxTextureSize, const std::atomic<bool> &Cancel,
                                   const std::function<void(int, int)> &Sized)
{
    return DecodeSource(std::move(Source), MaxTextureSize, Cancel, Sized, false);
}

// The seam analysis of a decoded image: it reads every pixel once, on the
// worker, while the window goes on drawing, rather than after the upload on
// its thread.
void MeasureImageSeams(TIntakeResult &Result)
{
    const TPixelImage &image = Result.Image;
    Result.Seams = MeasureSeams(image.Data(), image.Width(), image.Height(), image.Format());
    // The repetition on the same worker, from a reduced level of the picture.
    Result.Seams.Repetition = MeasureRepetition(image.Data(), image.Width(), image.Height(), image.Format());
    Result.Seams.HasRepetition = true;
    Result.HasSeams = true;
}

namespace {

// A decoded image sent on in bands, with its seams measured first; a GPU
// texture file's blocks as stored go in their place where the taker puts
// them in, and only where it does not are the file's smaller levels
// decoded from them to go with the bands.
TIntakeResult SendWhole(TIntakeResult result, const std::atomic<bool> &cancel, const CImageIntake::TBandsFor &bands)
{
    if (result.Status != isOk || cancel)
        return result;
    MeasureImageSeams(result);
    TPixelImage &image = result.Image;
    std::unique_ptr<CBandSender> sender = bands(image.Width(), image.Height(), image.Format());
    const bool asStored = sender && result.Blocks && sender->SendBlocks(image, result.Blocks);
    if (!asStored && sender && result.Blocks && result.FileLevels.empty() && !cancel &&
        DecodeBlockLevels(*result.Blocks, image.Format(), result.FileLevels) != isOk)
        return IntakeEnded(isOutOfMemory, int(image.Width()), int(image.Height()));
    const bool sent = asStored || (sender && (result.FileLevels.empty()
                                                  ? sender->SendImage(image)
                                                  : sender->SendImageWithLevels(image, result.FileLevels)));
    if (!sent)
        return IntakeEnded(isInvalid);
    image.Clear();
    result.FileLevels.clear();
    if (asStored)
        result.Blocks.reset();
    result.Thumbnail = sender->TakeThumbnail();
    result.Banded = true;
    return result;
}

// The rows of a PNG sent on a band at a time as they are decoded, their
// seams measured on the way: no full-size image is ever held.
CPngRowStream::TStatus SendStream(CPngRowStream &stream, TIntakeResult &result, const CImageIntake::TBandsFor &bands)
{
    const uint32_t width = stream.Width(), height = stream.Height();
    const TPixelFormat format = stream.Format();
    // Before the sender, which reads rows into them on its thread until it
    // goes.
    CSeamMeter meter(width, height, format);
    CRepetitionMeter repetition(width, height, format);
    std::unique_ptr<CBandSender> sender = bands(width, height, format);
    if (!sender)
        return CPngRowStream::rsInvalid;
    sender->SetOnRows([&](const uint8_t *rows, uint32_t count) {
        meter.AddRows(rows, count);
        repetition.AddRows(rows, count);
    });
    const uint32_t rows = sender->BandRows();
    for (uint32_t y = 0; y < height; y += rows) {
        // Decoded straight into the band that is sent.
        const CPngRowStream::TStatus status = stream.ReadRows(sender->NextBand(), rows);
        if (status != CPngRowStream::rsOk)
            return status;
        if (!sender->AddBand())
            return CPngRowStream::rsCancelled;
    }
    if (!sender->Finish())
        return CPngRowStream::rsCancelled;
    result.Seams = meter.Finish();
    result.Seams.Repetition = repetition.Finish();
    result.Seams.HasRepetition = true;
    result.HasSeams = true;
    result.Thumbnail = sender->TakeThumbnail();
    result.Banded = true;
    return CPngRowStream::rsOk;
}

} // namespace

TIntakeResult CImageIntake::DecodeBands(TIntakeSource Source, int MaxTextureSize, const std::atomic<bool> &Cancel,
                                        const std::function<void(int, int)> &Sized, const TBandsFor &Bands)
{
    if (Source.Status != isOk || Source.Bitmap)
        return SendWhole(DecodeSource(std::move(Source), MaxTextureSize, Cancel, Sized, true), Cancel, Bands);
    // The common PNGs stream from their bytes straight into bands.
    auto stream = std::make_unique<CPngRowStream>();
    if (stream->Open(Source.Bytes.data(), Source.Bytes.size(), &Cancel) != CPngRowStream::rsOk)
        return SendWhole(DecodeSource(std::move(Source), MaxTextureSize, Cancel, Sized, true), Cancel, Bands);
    const int width = int(std::min<uint32_t>(stream->Width(), INT32_MAX));
    const int height = int(std::min<uint32_t>(stream->Height(), INT32_MAX));
    TIntakeResult result = Admit(width, height, stream->Format(), MaxTextureSize, Sized);
    if (result.Status != isOk)
        return result;
    switch (SendStream(*stream, result, Bands)) {
    case CPngRowStream::rsOk: return result;
    case CPngRowStream::rsCancelled: return IntakeEnded(isInvalid);
    default: break;
    }
    if (Cancel)
        return IntakeEnded(isInvalid);
    // Damaged part-way: the whole-image decoders give the verdict (they
    // forgive some damage the stream does not), and the bands start over.
    stream.reset();
    return SendWhole(DecodeSource(std::move(Source), MaxTextureSize, Cancel, nullptr, true), Cancel, Bands);
}

CImageIntake::CImageIntake() : Poster(std::make_unique<TUiThreadPoster>()) {}

CImageIntake::~CImageIntake()
{
    Cancel();
    {
        const std::lock_guard<std::mutex> lock(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    if (Worker.joinable())
        Worker.join();
    Poster->Close();
}

void CImageIntake::Start(TIntakeRequest Request)
{
    auto job = std::make_shared<TJob>();
    job->Request = std::move(Request);
    std::shared_ptr<TJob> dropped;
    {
        const std::lock_guard<std::mutex> lock(Lock);
        job->Number = ++Newest;
        if (Running)
            Running->Cancel = true;
        dropped = std::move(Finished);
        Pending = job;
        FBusy = true;
        if (!Worker.joinable())
            Worker = std::thread([this] { Work(); });
    }
    Wake.notify_all();
}

void CImageIntake::Cancel()
{
    std::shared_ptr<TJob> pending, finished;
    {
        const std::lock_guard<std::mutex> lock(Lock);
        ++Newest;
        if (Running)
            Running->Cancel = true;
        pending = std::move(Pending);
        finished = std::move(Finished);
        FBusy = false;
    }
}

void CImageIntake::Work()
{
    for (;;) {
        std::shared_ptr<TJob> job;
        {
            std::unique_lock<std::mutex> lock(Lock);
            Wake.wait(lock, [this] { return Stopping || Pending; });
            if (Stopping)
                return;
            job = Running = std::move(Pending);
        }
        // Frames and keys first: the window must not wait for a decode. The
        // threads this job starts take the lowered priority with them; the
        // picture the program starts with keeps the full one.
        LowerThisThreadPriority();
        const uint64_t number = job->Number;
        TIntakeSource source;
        if (job->Request.Fetch)
            source = job->Request.Fetch(job->Cancel);
        else
            source.Status = isNoImage;
        std::function<void(int, int)> sized;
        if (job->Request.Sized)
            sized = [this, job](int width, int height) {
                Poster->Post([this, job, width, height] {
                    if (job->Number == Newest && !job->Cancel)
                        job->Request.Sized(width, height);
                });
            };
        TIntakeResult result;
        if (job->Cancel) {
        } else if (job->Request.Band || job->Request.SendBand) {
            auto bands = [this, job](uint32_t width, uint32_t height, TPixelFormat format) {
                CBandSender::TPost post = [this, job](std::shared_ptr<TIntakeBand> band, std::function<void()> taken) {
                    return Poster->Post([this, job, band = std::move(band), taken = std::move(taken)] {
                        if (job->Number == Newest && !job->Cancel)
                            job->Request.Band(*band);
                        taken();
                    });
                };
                if (job->Request.SendBand)
                    post = job->Request.SendBand;
                return std::make_unique<CBandSender>(width, height, format, job->Cancel, post, job->Request.Values,
                                                     job->Request.SendBand ? job->Request.SendBlocks : nullptr);
            };
            result = DecodeBands(std::move(source), job->Request.MaxTextureSize, job->Cancel, sized, bands);
        } else {
            result = Decode(std::move(source), job->Request.MaxTextureSize, job->Cancel, sized);
        }
        if (result.Status == isOk && !result.HasSeams && !job->Cancel)
            MeasureImageSeams(result);
        // The first picture's pixels are all out of the decoder: with the
        // window's stages, where the time to the first picture goes.
        if (result.Status == isOk)
            MarkStartupStage("decoded");
        const std::lock_guard<std::mutex> lock(Lock);
        Running.reset();
        if (job->Cancel || number != Newest)
            continue; // superseded: the result goes with the job
        job->Result = std::move(result);
        Finished = job;
        Poster->Post([this, number] { Deliver(number); });
    }
}

void CImageIntake::Deliver(uint64_t Number)
{
    std::shared_ptr<TJob> job;
    {
        const std::lock_guard<std::mutex> lock(Lock);
        if (!Finished || Finished->Number != Number)
            return;
        job = std::move(Finished);
        FBusy = false;
    }
    if (job->Request.Done)
        job->Request.Done(job->Result);
}
