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

#include "support/TexturePng.h"
#include "image/PngChunks.h"
#include "image/PngRowStream.h"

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

} // namespace
