// The paste's costs, as the window makes it (frames: bench/frames.cpp).
//
// PasteLatency/<size>: a square PNG served by xclip, from Ctrl+V to the
// texture ready to draw (the paste's result handled on this thread and
// glFinish), next to the floors of its stages timed in the same iterations:
// fetch_ms (the X transfer alone), decode_ms (the PNG's rows streamed as
// the paste decodes them, into one band's buffer), upload_ms (the GL upload
// with mipmaps of a whole array already prepared) and their sum floor_ms;
// ratio is latency over that floor, below 1 where the paste overlaps its
// stages (it uploads each band while the next decodes). The decoders and
// mipmap builders passed over are timed beside them: whole_decode_ms (the
// whole image at once, as files for the command line are decoded),
// toolkit_decode_ms (the toolkit's PNG decoder, then its conversion to RGB
// rows), glu_upload_ms (gluBuild2DMipmaps) and context_upload_ms (the
// context's glGenerateMipmap, up to 4096) in place of the builder chosen.
// longest_block_ms is the longest the event loop was held in one pass
// while the paste ran: how long the window could fail to answer a key.
//
// PasteKind/<kind>/<size>: the paste latency, as above, of a PNG of each
// kind the pixels keep (0: 8-bit RGB, 1: 8-bit RGBA, 2: 16-bit RGB) in the
// same run; "vs_rgb" is the latency over 8-bit RGB's at the same size. An
// 8-bit RGBA paste slower than 1.3 times RGB fails the benchmark.
//
// PastePhoto/4096: the paste latency, as above, of a photograph (see
// WritePhotoPng), its goal printed beside.
//
// PastePeakMemory/16384: the peak resident memory of the process while one
// 16384 x 16384 paste runs, after a small paste has freed any large texture.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "support/FormBench.h"
#include "support/ProcessMemory.h"
#include "support/TexturePng.h"
#include "app/window/Main.h"
#include "app/preview/PreviewRenderer.h"
#include "gl/EntryPoints.h"
#include "toolkit/Application.h"
#include "toolkit/Bitmap.h"
#include "platform/Clipboard.h"
#include "toolkit/GLContext.h"
#include "platform/ImageFile.h"
#include "toolkit/MessageBox.h"
#include "platform/X11Selection.h"
#include "tests/support/ClipboardOwner.h"
#include "tests/support/Framebuffer.h"
#include "texture/BitmapPixels.h"
#include "image/PngRowStream.h"

namespace {

// ---------------------------------------------------------------------------
// Paste

// Waits until the new owner serves the file: the toolkit's cached list of
// types can still show the owner that was just ended.
bool FileOffered(const std::string &file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const auto size = size_t(in.tellg());
    const std::atomic<bool> never{false};
    for (int i = 0; i < 200; ++i) {
        Application->HandleMessage(10);
        std::vector<uint8_t> bytes;
        if (ReadX11Selection("image/png", bytes, never, 2000) && bytes.size() == size)
            return true;
    }
    return false;
}

struct TPasteSource {
    std::unique_ptr<TClipboardOwner> Owner;
    std::string Error;
};

// One clipboard owner at a time, serving the size (and kind: -1 the
// grainy RGBA picture, 3 the photograph, else a kind of WriteTexturePngKind)
// asked for last.
// xclip holds the file's bytes once it serves them, so the file goes then.
TPasteSource &PasteSource(int size, int kind = -1)
{
    static TPasteSource source;
    static int served = 0, servedKind = -1;
    if (served == size && servedKind == kind)
        return source;
    source.Owner.reset();
    source.Error.clear();
    served = size;
    servedKind = kind;
    const std::string file = kind < 0    ? WriteTexturePng(size)
                             : kind == 3 ? WritePhotoPng(size)
                                         : WriteTexturePngKind(size, kind == 1 ? 4 : 3, kind == 2 ? 16 : 8);
    if (file.empty()) {
        source.Error = "cannot write the PNG";
        return source;
    }
    source.Owner = std::make_unique<TClipboardOwner>("image/png", file);
    if (!source.Owner->Started() || !FileOffered(file))
        source.Error = "xclip's PNG never showed on the clipboard";
    std::remove(file.c_str());
    return source;
}

bool PasteReady(benchmark::State &state, int size, int kind = -1)
{
    TFormBench &bench = FormBench();
    if (!bench.Ready) {
        state.SkipWithError(bench.Error.c_str());
        return false;
    }
    TPasteSource &source = PasteSource(size, kind);
    if (!source.Error.empty()) {
        state.SkipWithError(source.Error.c_str());
        return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;
double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A whole paste as the user makes it: false (with the reason) when it did
// not end with the texture of the size. Block: the longest the event loop
// was kept from handling input (one pass of it), the window's longest
// freeze.
bool PasteOnce(TMain *form, int size, std::string &error, double *block = nullptr)
{
    form->mPasteClick(form->mPaste);
    double longest = 0;
    while (form->Pasting()) {
        const auto start = Clock::now();
        Application->HandleMessage(5);
        longest = std::max(longest, Milliseconds(Clock::now() - start) - 5.0);
    }
    glFinish();
    if (block)
        *block = std::max(*block, longest);
    if (!FormBench().Error.empty())
        error = FormBench().Error;
    else if (form->GetTexture().GetWidth() != uint32_t(size))
        error = "the paste did not arrive";
    return error.empty();
}

// Every row of a PNG decoded as a paste decodes it, into one band's buffer
// used over and over.
bool StreamRows(const std::vector<uint8_t> &bytes)
{
    CPngRowStream stream;
    if (stream.Open(bytes.data(), bytes.size()) != CPngRowStream::rsOk)
        return false;
    const uint32_t rows = std::min<uint32_t>(64, stream.Height());
    std::vector<uint8_t> band(size_t(stream.Width()) * rows * stream.Format().BytesPerPixel());
    for (uint32_t y = 0; y < stream.Height(); y += rows)
        if (stream.ReadRows(band.data(), std::min(rows, stream.Height() - y)) != CPngRowStream::rsOk)
            return false;
    return true;
}

void BM_PasteLatency(benchmark::State &state)
{
    const int size = int(state.range(0));
    if (!PasteReady(state, size))
        return;
    TMain *form = FormBench().Form;
    const std::atomic<bool> never{false};
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    double latency = 0, fetch = 0, decode = 0, upload = 0, toolkit = 0, glu = 0, context = 0, block = 0, whole = 0;
    CTexture texture;
    std::string error;
    for (auto _ : state) {
        // The stages' texture goes before the paste: the paste is measured
        // with the memory a user's window has, its own texture and no more.
        texture.Release();
        const auto t0 = Clock::now();
        if (!PasteOnce(form, size, error, &block))
            break;
        const auto t1 = Clock::now();
        // The stages alone, each with what the one before made.
        TIntakeSource source;
        if (!ReadX11Selection("image/png", source.Bytes, never) || source.Bytes.empty()) {
            error = "the X transfer failed";
            break;
        }
        const auto t2 = Clock::now();
        const std::vector<uint8_t> bytes = source.Bytes;
        // The decode as the paste does it: the rows streamed through one
        // band's buffer.
        const auto t3 = Clock::now();
        if (!StreamRows(bytes)) {
            error = "the PNG did not stream";
            break;
        }
        const auto t4 = Clock::now();
        // The whole image, for the upload's floor and as the decoders
        // passed over make it.
        TIntakeResult result = CImageIntake::Decode(std::move(source), limit, never);
        const auto t4b = Clock::now();
        whole += Milliseconds(t4b - t4);
        if (result.Status != isOk) {
            error = "the PNG did not decode";
            break;
        }
        // The driver's first storage of this size is not part of any
        // builder's cost: made once, untimed.
        if (texture.GetWidth() != uint32_t(size)) {
            texture.UploadImage(result.Image);
            glFinish();
        }
        const auto t5 = Clock::now();
        const bool uploaded = texture.UploadImage(result.Image);
        glFinish();
        const auto t6 = Clock::now();
        MipmapBuilder = mbGlu;
        texture.UploadImage(result.Image);
        glFinish();
        const auto t7 = Clock::now();
        // The context's own builder runs the rasterizer level by level in a
        // software driver: only timed where that takes seconds at most.
        if (size <= 4096) {
            MipmapBuilder = mbContext;
            texture.UploadImage(result.Image);
            glFinish();
        }
        MipmapBuilder = mbFastest;
        const auto t7b = Clock::now();
        context += Milliseconds(t7b - t7);
        result.Image.Clear();
        if (!uploaded) {
            error = "the upload failed";
            break;
        }
        {
            TBitmap bitmap;
            int width = 0, height = 0;
            TPixelImage rgb;
            if (DecodeImageData(bytes.data(), bytes.size(), bitmap, width, height) != crOk ||
                !rgb.Allocate(uint32_t(width), uint32_t(height), false) || !ReadBitmapPixels(bitmap, -1, rgb)) {
                error = "the toolkit did not decode the PNG";
                break;
            }
        }
        const auto t8 = Clock::now();
        latency += Milliseconds(t1 - t0);
        fetch += Milliseconds(t2 - t1);
        decode += Milliseconds(t4 - t3);
        upload += Milliseconds(t6 - t5);
        glu += Milliseconds(t7 - t6);
        toolkit += Milliseconds(t8 - t7b);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    texture.Release();
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double n = double(state.iterations());
    state.counters["fetch_ms"] = fetch / n;
    state.counters["decode_ms"] = decode / n;
    state.counters["upload_ms"] = upload / n;
    state.counters["floor_ms"] = (fetch + decode + upload) / n;
    state.counters["ratio"] = latency / (fetch + decode + upload);
    state.counters["toolkit_decode_ms"] = toolkit / n;
    state.counters["whole_decode_ms"] = whole / n;
    state.counters["longest_block_ms"] = block;
    state.counters["glu_upload_ms"] = glu / n;
    if (size <= 4096)
        state.counters["context_upload_ms"] = context / n;
}

void BM_PasteKind(benchmark::State &state)
{
    const int kind = int(state.range(0)), size = int(state.range(1));
    if (!PasteReady(state, size, kind))
        return;
    // 8-bit RGB's latency at each size, measured first in the run.
    static std::map<int, double> rgb;
    TMain *form = FormBench().Form;
    std::string error;
    double latency = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!PasteOnce(form, size, error))
            break;
        const double ms = Milliseconds(Clock::now() - t0);
        latency += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double mean = latency / double(state.iterations());
    if (kind == 0)
        rgb[size] = mean;
    if (rgb.count(size)) {
        state.counters["vs_rgb"] = mean / rgb[size];
        if (kind == 1 && mean > 1.3 * rgb[size])
            state.SkipWithError("8-bit RGBA pastes more than 1.3 times slower than RGB");
    }
}

// A photograph pasted (see bench/photo.cpp for its decode alone), beside
// the goal.
void BM_PastePhoto(benchmark::State &state)
{
    constexpr double Goal = 350.0;
    const int size = int(state.range(0));
    if (!PasteReady(state, size, 3))
        return;
    TMain *form = FormBench().Form;
    std::string error;
    double latency = 0, block = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!PasteOnce(form, size, error, &block))
            break;
        const double ms = Milliseconds(Clock::now() - t0);
        latency += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double mean = latency / double(state.iterations());
    state.counters["longest_block_ms"] = block;
    char label[64];
    std::snprintf(label, sizeof(label), "goal %.0f ms: %s", Goal, mean <= Goal ? "met" : "missed");
    state.SetLabel(label);
}

void BM_PastePeakMemory(benchmark::State &state)
{
    const int size = int(state.range(0));
    TMain *form = FormBench().Form;
    std::string error;
    double peak = 0, before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A small paste first, so that no large texture is held when it starts.
        if (!PasteReady(state, 64) || !PasteOnce(form, 64, error) || !PasteReady(state, size))
            return;
        before = MemoryMB("VmRSS:");
        if (!ResetPeakMemory()) {
            state.SkipWithError("cannot reset the peak resident memory");
            return;
        }
        state.ResumeTiming();
        if (!PasteOnce(form, size, error))
            break;
        peak = MemoryMB("VmHWM:");
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = peak;
    state.counters["peak_added_MB"] = peak - before;
}

BENCHMARK(BM_PasteLatency)->Arg(1024)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PasteLatency)->Arg(8192)->Arg(16384)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PasteKind)
    ->ArgsProduct({{0, 1, 2}, {4096, 8192}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PastePhoto)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PastePeakMemory)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
