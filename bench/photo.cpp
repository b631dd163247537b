// Decoding a photograph: a 4096 x 4096 8-bit RGB PNG of soft shapes under grain, its filters
// chosen row by row, about 10 MB, the kind of file that spends its time in inflating.
//
// PhotoDecode/4096: the row stream as the paste uses it (wall clock, rows
// read a band at a time into one buffer; it inflates on a thread of its own
// and unfilters on the reading one), next to, in the same iterations:
// inflate_ms, ISA-L inflating the image data alone on one thread, the
// decompressor's speed the stream aims at; libspng_ms, libspng decoding the
// same file to RGB on one thread. Each with its MB/s of decoded pixels
// (width x height x 3 bytes); cpu_ms is the stream's processor time on both
// threads.
//
// PhotoPaste/4096: the same file pasted through the window's picture feed
// (its upload worker, sRGB filtering on as the program starts), from the
// request to the texture shown (latency_ms, manual time, beside the goal of
// 350 ms), and the stages of the paste each timed alone on this thread over
// the same picture, so the cost of each is seen: decode_ms (the row stream
// read in the sender's bands), seams_ms and repetition_ms (the scores'
// meters), mips_ms (the banded mip chain in linear light), bands_ms (the
// band sender: thumbnail, copies and mip chain), upload_ms (every band's
// levels into an sRGB texture on a GL context of its own, to glFinish).
// On a shared machine the figures vary: the load is printed with them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <isa-l/igzip_lib.h>
#include <memory>
#include <spng.h>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "app/intake/BandSender.h"
#include "app/intake/PictureFeed.h"
#include "gl/EntryPoints.h"
#include "image/LinearLight.h"
#include "image/MipmapBands.h"
#include "image/PngChunks.h"
#include "image/PngRowStream.h"
#include "image/RepetitionScore.h"
#include "image/SeamScore.h"
#include "platform/OffscreenGL.h"
#include "support/FeedHost.h"
#include "support/LoadAverage.h"
#include "support/TexturePng.h"
#include "texture/Texture.h"
#include "texture/TextureBuilder.h"
#include "toolkit/Application.h"

namespace {

double ClockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::vector<uint8_t> PhotoBytes(int size)
{
    const std::string file = WritePhotoPng(size);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(file.c_str());
    return bytes;
}

// The stream read band by band; wall and processor seconds, negative when it failed.
void StreamSeconds(const std::vector<uint8_t> &bytes, double &wall, double &cpu)
{
    const double wallStart = ClockSeconds(CLOCK_MONOTONIC), cpuStart = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    wall = cpu = -1;
    CPngRowStream stream;
    if (stream.Open(bytes.data(), bytes.size()) != CPngRowStream::rsOk)
        return;
    const uint32_t bandRows = 64;
    std::vector<uint8_t> band(size_t(stream.Width()) * stream.Format().BytesPerPixel() * bandRows);
    while (stream.RowsRead() < stream.Height())
        if (stream.ReadRows(band.data(), std::min(bandRows, stream.Height() - stream.RowsRead())) !=
            CPngRowStream::rsOk)
            return;
    wall = ClockSeconds(CLOCK_MONOTONIC) - wallStart;
    cpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
}

// ISA-L over the IDAT chunks into one reused buffer: the floor of any
// decoder of this file on one core. Negative when it failed.
double InflateSeconds(const std::vector<uint8_t> &bytes)
{
    const double start = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    CPngImageData chunks(bytes.data(), bytes.size());
    inflate_state state{};
    isal_inflate_init(&state);
    state.crc_flag = ISAL_ZLIB;
    std::vector<uint8_t> out(size_t(1) << 20);
    while (state.block_state != ISAL_BLOCK_FINISH) {
        if (state.avail_in == 0) {
            const uint8_t *part = nullptr;
            size_t size = 0;
            if (chunks.Next(part, size) != CPngImageData::ipData)
                return -1;
            state.next_in = const_cast<uint8_t *>(part);
            state.avail_in = uint32_t(size);
        }
        state.next_out = out.data();
        state.avail_out = uint32_t(out.size());
        if (isal_inflate(&state) != ISAL_DECOMP_OK)
            return -1;
    }
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

double SpngSeconds(const std::vector<uint8_t> &bytes, std::vector<uint8_t> &rgb)
{
    const double start = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> ctx(spng_ctx_new(0), spng_ctx_free);
    size_t size = 0;
    if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size) != 0)
        return -1;
    rgb.resize(size);
    if (spng_decode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0) != 0)
        return -1;
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

void BM_PhotoDecode(benchmark::State &state)
{
    const int size = int(state.range(0));
    const std::vector<uint8_t> bytes = PhotoBytes(size);
    if (bytes.empty()) {
        state.SkipWithError("cannot write the photograph");
        return;
    }
    std::vector<uint8_t> rgb;
    double stream = 0, cpu = 0, inflate = 0, spng = 0;
    int turn = 0;
    for (auto _ : state) {
        double t[4] = {0, 0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int which = (k + turn) % 3;
            if (which == 0)
                StreamSeconds(bytes, t[0], t[1]);
            else if (which == 1)
                t[2] = InflateSeconds(bytes);
            else
                t[3] = SpngSeconds(bytes, rgb);
        }
        ++turn;
        if (t[0] < 0 || t[2] < 0 || t[3] < 0) {
            state.SkipWithError("the photograph did not decode");
            return;
        }
        stream += t[0];
        cpu += t[1];
        inflate += t[2];
        spng += t[3];
        state.SetIterationTime(t[0]);
    }
    const double n = double(state.iterations()), pixelMB = double(size) * size * 3 / 1e6;
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["inflate_ms"] = inflate / n * 1e3;
    state.counters["libspng_ms"] = spng / n * 1e3;
    state.counters["stream_MBps"] = pixelMB * n / stream;
    state.counters["inflate_MBps"] = pixelMB * n / inflate;
    state.counters["libspng_MBps"] = pixelMB * n / spng;
    state.counters["png_MB"] = double(bytes.size()) / 1e6;
    char label[80];
    std::snprintf(label, sizeof(label), "stream at %.0f%% of the inflater's speed", 100.0 * inflate / stream);
    state.SetLabel(label);
}

BENCHMARK(BM_PhotoDecode)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

constexpr double PasteGoalMs = 350;

double Now() { return ClockSeconds(CLOCK_MONOTONIC); }
// Processor time of the whole process: the stages run alone, so this is
// theirs, on every thread they use (the stream's, the driver's).
double Cpu() { return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// The window's way of taking a pasted picture, with an offscreen context.
class TPasteHost : public TFeedHost {
public:
    // Seconds from the request to the picture shown; negative when it failed.
    double Paste(const std::vector<uint8_t> &png)
    {
        Ended = false;
        TPictureRequest request;
        request.Fetch = [&png](const std::atomic<bool> &) {
            TIntakeSource source;
            source.Bytes = png;
            return source;
        };
        const double start = Now(), cpuStart = Cpu();
        Feed.Request(std::move(request));
        while (!Ended && Now() - start < 60)
            Application->HandleMessage(16);
        const double seconds = Now() - start;
        CpuSeconds = Cpu() - cpuStart;
        return Ended && Problem.empty() ? seconds : -1;
    }

    double CpuSeconds = 0; // of the last paste, on every thread
};

// The stages of a paste one at a time over the same picture, in seconds of
// processor time.
struct TStages {
    double Decode = 0, Seams = 0, Repetition = 0, Mips = 0, Bands = 0, Upload = 0;
};

bool TimeStages(const std::vector<uint8_t> &png, TOffscreenGLContext &context, TStages &t)
{
    CPngRowStream stream;
    if (stream.Open(png.data(), png.size()) != CPngRowStream::rsOk)
        return false;
    const uint32_t width = stream.Width(), height = stream.Height();
    const TPixelFormat format = stream.Format();
    const size_t rowBytes = size_t(width) * format.BytesPerPixel();
    const std::atomic<bool> cancel{false};
    std::vector<std::shared_ptr<TIntakeBand>> sent;
    const CBandSender::TPost keep = [&](std::shared_ptr<TIntakeBand> band, std::function<void()> taken) {
        sent.push_back(std::move(band));
        taken();
        return true;
    };
    CBandSender sender(width, height, format, cancel, keep);
    const uint32_t bandRows = sender.BandRows();
    // Touched before: the paste decodes into one band's buffer, used over
    // and over, not into fresh memory.
    std::vector<uint8_t> picture(rowBytes * height, 0);
    double start = Cpu();
    for (uint32_t y = 0; y < height; y += bandRows)
        if (stream.ReadRows(picture.data() + rowBytes * y, std::min(bandRows, height - y)) != CPngRowStream::rsOk)
            return false;
    t.Decode = Cpu() - start;

    start = Cpu();
    CSeamMeter seams(width, height, format);
    for (uint32_t y = 0; y < height; y += bandRows)
        seams.AddRows(picture.data() + rowBytes * y, bandRows);
    benchmark::DoNotOptimize(seams.Finish());
    t.Seams = Cpu() - start;

    start = Cpu();
    CRepetitionMeter repetition(width, height, format);
    for (uint32_t y = 0; y < height; y += bandRows)
        repetition.AddRows(picture.data() + rowBytes * y, bandRows);
    benchmark::DoNotOptimize(repetition.Finish());
    t.Repetition = Cpu() - start;

    start = Cpu();
    CMipmapBands mips(width, height, format);
    mips.SetLinearLight(true);
    for (uint32_t y = 0; y < height; y += mips.BandRows())
        mips.AddBand(picture.data() + rowBytes * y, [](const CMipmapBands::TRows &) {});
    mips.Finish([](const CMipmapBands::TRows &) {});
    t.Mips = Cpu() - start;

    start = Cpu();
    for (uint32_t y = 0; y < height; y += bandRows)
        if (!sender.AddBand(picture.data() + rowBytes * y))
            return false;
    if (!sender.Finish())
        return false;
    t.Bands = Cpu() - start;
    std::vector<uint8_t>().swap(picture);

    if (!context.MakeCurrent())
        return false;
    start = Cpu();
    CTextureBuilder builder;
    if (!builder.Begin(width, height, format, true))
        return false;
    for (const auto &band : sent)
        for (const TIntakeBand::TLevelRows &rows : band->Levels)
            builder.PutRows(rows.Level, rows.FirstRow, rows.Rows, rows.Pixels.data());
    glFinish();
    t.Upload = Cpu() - start;
    builder.Abort();
    return true;
}

void BM_PhotoPaste(benchmark::State &state)
{
    const int size = int(state.range(0));
    const std::vector<uint8_t> bytes = PhotoBytes(size);
    if (bytes.empty()) {
        state.SkipWithError("cannot write the photograph");
        return;
    }
    const bool srgb = SrgbFiltering();
    SetSrgbFiltering(true);
    TStages sums;
    double latency = 0, pasteCpu = 0;
    for (auto _ : state) {
        TPasteHost host;
        TStages stages;
        if (!host.Error.empty() || !TimeStages(bytes, host.Context, stages)) {
            state.SkipWithError(host.Error.empty() ? "a stage failed" : host.Error.c_str());
            break;
        }
        const double seconds = host.Paste(bytes);
        if (seconds < 0 || !host.Feed.UploadsOffThread()) {
            state.SkipWithError(("the paste failed: " + host.Problem + host.Feed.WorkerProblem()).c_str());
            break;
        }
        latency += seconds;
        pasteCpu += host.CpuSeconds;
        sums.Decode += stages.Decode;
        sums.Seams += stages.Seams;
        sums.Repetition += stages.Repetition;
        sums.Mips += stages.Mips;
        sums.Bands += stages.Bands;
        sums.Upload += stages.Upload;
        state.SetIterationTime(seconds);
    }
    SetSrgbFiltering(srgb);
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations())), ms = 1e3 / n;
    state.counters["latency_ms"] = latency * ms;
    state.counters["paste_cpu_ms"] = pasteCpu * ms;
    state.counters["decode_ms"] = sums.Decode * ms;
    state.counters["seams_ms"] = sums.Seams * ms;
    state.counters["repetition_ms"] = sums.Repetition * ms;
    state.counters["mips_ms"] = sums.Mips * ms;
    state.counters["bands_ms"] = sums.Bands * ms;
    state.counters["upload_ms"] = sums.Upload * ms;
    state.counters["load"] = LoadAverage();
    char label[64];
    std::snprintf(label, sizeof(label), "goal: paste within %.0f ms", PasteGoalMs);
    state.SetLabel(label);
}

BENCHMARK(BM_PhotoPaste)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
