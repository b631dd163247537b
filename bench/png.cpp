// PNG decoding on its own: the whole-image path, libspng row by row, the
// toolkit and the row stream, on the same file, taken in turns within one
// run so that the load of a shared machine falls on all of them alike. Times
// are the decoding thread's processor time for the first three (they decode
// on one thread); the stream inflates on a second thread, so it is measured
// by the wall clock and by the processor time of both threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TexturePng.h"
#include "toolkit/Bitmap.h"
#include "platform/Clipboard.h"
#include "platform/ImageFile.h"
#include "texture/BitmapPixels.h"
#include "image/PngDecoder.h"
#include "image/PngRowStream.h"

namespace {

double ClockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The time this thread was on a processor: on a machine loaded by others
// the wall clock measures their work as much as ours.
double ThreadSeconds() { return ClockSeconds(CLOCK_THREAD_CPUTIME_ID); }

std::vector<uint8_t> TexturePngBytes(int size)
{
    const std::string file = WriteTexturePng(size);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(file.c_str());
    return bytes;
}

// Processor seconds one decode took, or a negative number when it failed;
// Whole tells which path the decoder took.
double DecodeSeconds(const std::vector<uint8_t> &bytes, uint64_t wholeLimit, bool *whole = nullptr)
{
    const double start = ThreadSeconds();
    CPngDecoder png;
    png.WholeImageLimit = wholeLimit;
    TPixelImage image;
    if (png.Open(bytes.data(), bytes.size()) != CPngDecoder::psOk ||
        !image.Allocate(png.Width(), png.Height(), png.Format()) || png.Decode(image) != CPngDecoder::psOk)
        return -1;
    if (whole)
        *whole = png.DecodedWhole();
    return ThreadSeconds() - start;
}

// Reads the whole image through the row stream, a band of rows at a time
// into one reused buffer, as a paste that builds the texture band by band
// would. Wall and processor seconds (this thread and the stream's), or
// negative numbers when it failed.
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

double ToolkitSeconds(const std::vector<uint8_t> &bytes)
{
    const double start = ThreadSeconds();
    TBitmap bitmap;
    int width = 0, height = 0;
    TPixelImage rgb;
    if (DecodeImageData(bytes.data(), bytes.size(), bitmap, width, height) != crOk ||
        !rgb.Allocate(uint32_t(width), uint32_t(height), false) || !ReadBitmapPixels(bitmap, -1, rgb))
        return -1;
    return ThreadSeconds() - start;
}

// Manual time: the path the decoder takes as shipped (whole image up to its
// limit, row by row beyond). Counters: each path, in milliseconds; the
// stream's by the wall clock and in processor time of both its threads.
void BM_PngDecode(benchmark::State &state)
{
    const int size = int(state.range(0));
    const std::vector<uint8_t> bytes = TexturePngBytes(size);
    const bool toolkit = size <= 8192;
    bool shippedWhole = false;
    if (DecodeSeconds(bytes, CPngDecoder().WholeImageLimit, &shippedWhole) < 0) {
        state.SkipWithError("the PNG did not decode");
        return;
    }
    double whole = 0, rows = 0, qt = 0, streamWall = 0, streamCpu = 0;
    int turn = 0;
    for (auto _ : state) {
        double t[5] = {0, 0, 0, 0, 0};
        // A different order each time round.
        for (int k = 0; k < 4; ++k) {
            const int which = (k + turn) % 4;
            if (which == 0)
                t[0] = DecodeSeconds(bytes, UINT64_MAX);
            else if (which == 1)
                t[1] = DecodeSeconds(bytes, 0);
            else if (which == 2 && toolkit)
                t[2] = ToolkitSeconds(bytes);
            else if (which == 3)
                StreamSeconds(bytes, t[3], t[4]);
        }
        ++turn;
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[3] < 0) {
            state.SkipWithError("the PNG did not decode");
            return;
        }
        whole += t[0];
        rows += t[1];
        qt += t[2];
        streamWall += t[3];
        streamCpu += t[4];
        state.SetIterationTime(shippedWhole ? t[0] : t[1]);
    }
    const double n = double(state.iterations()) / 1000.0;
    state.counters["whole_ms"] = whole / n;
    state.counters["libspng_rows_ms"] = rows / n;
    if (toolkit)
        state.counters["toolkit_ms"] = qt / n;
    state.counters["stream_wall_ms"] = streamWall / n;
    state.counters["stream_cpu_ms"] = streamCpu / n;
    state.counters["png_MB"] = double(bytes.size()) / 1e6;
}

BENCHMARK(BM_PngDecode)->Arg(1024)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PngDecode)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PngDecode)->Arg(16384)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
