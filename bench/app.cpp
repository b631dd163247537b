// The preview's own costs.
//
// Frame/<view>/<extra tiles>: one frame of the tool's glvRender (the grid as
// one quad with repeat wrapping) into a 1920 by 1080 framebuffer object,
// finished with glFinish, next to the same frame drawn tile by tile in the
// same iterations. "per_tile_ms" is the tile-by-tile time, "speedup" the
// tile-by-tile time over the one-quad time. The two pictures must agree
// but for edge rounding, the floor at 100 extra tiles must be at least
// twice as fast as tile by tile, and no frame may be slower than tile by
// tile (beyond a tenth for timing noise); otherwise the benchmark fails.
//
// Paste*: a power-of-two PNG served by xclip, from the clipboard to a
// texture ready to draw, whole (PasteLatency) and in stages: Fetch (the
// bytes over X), Decode (PNG to bitmap), UploadBitmap (conversion to RGB
// rows plus upload with mipmaps) and UploadPixels (the upload alone).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/PreviewRenderer.h"
#include "gl/EntryPoints.h"
#include "platform/Application.h"
#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "platform/GLContext.h"
#include "platform/ImageFile.h"
#include "platform/MessageBox.h"
#include "tests/support/ClipboardOwner.h"
#include "tests/support/Framebuffer.h"

namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

// The form, drawing into an offscreen framebuffer of full-HD size in its
// own context. Made once for the whole run.
struct TBench {
    TMain *Form = nullptr;
    TFramebuffer Framebuffer;
    bool Ready = false;
    std::string Error;

    TBench()
    {
        SetMessageBoxHandler([this](const TMessageBoxRequest &request) { Error = "message box: " + request.Text; });
        Form = new TMain(nullptr);
        Form->SetWindowState(wsNormal);
        Form->SetClientSize(FrameWidth, FrameHeight);
        Form->glv->CreateContext();
        if (!Form->glv->MakeCurrent() || !CurrentGLContext()) {
            Error = "no GL context";
            return;
        }
        if (!Framebuffer.Create(FrameWidth, FrameHeight)) {
            Error = "no framebuffer object of full-HD size";
            return;
        }
        glViewport(0, 0, FrameWidth, FrameHeight);
        // The first frame makes the placeholder.
        Form->glvRender(Form->glv);
        glFinish();
        if (Form->glv->Width() != FrameWidth || Form->glv->Height() != FrameHeight || Form->GetTexture().GetId() == 0) {
            Error = "the form did not set up";
            return;
        }
        Ready = true;
    }
};

TBench &Bench()
{
    static TBench bench;
    return bench;
}

// The frame as the first version drew it: one quad per tile.
void PerTileFrame(TMain *form)
{
    const CTexture &texture = form->GetTexture();
    RenderPreviewPerTile(form->GetPreviewState(), {texture.GetId(), texture.GetWidth(), texture.GetHeight()},
                         FrameWidth, FrameHeight);
}

std::vector<uint8_t> ReadFrame()
{
    std::vector<uint8_t> pixels(size_t(FrameWidth) * FrameHeight * 4);
    glReadPixels(0, 0, FrameWidth, FrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void SetView(TMain *form, TTileMode mode, int extraTiles)
{
    form->mResetClick(nullptr);
    if (mode == tmTileWall)
        form->mTileTileWallClick(nullptr);
    if (mode == tmTileFloor)
        form->mTileFloorClick(nullptr);
    for (int i = 0; i < extraTiles; ++i)
        form->mMoreTilesClick(nullptr);
}

void BM_Frame(benchmark::State &state)
{
    TBench &bench = Bench();
    if (!bench.Ready) {
        state.SkipWithError(bench.Error.c_str());
        return;
    }
    TMain *form = bench.Form;
    const auto mode = TTileMode(state.range(0));
    const int extraTiles = int(state.range(1));
    SetView(form, mode, extraTiles);

    form->glvRender(form->glv);
    const std::vector<uint8_t> oneQuad = ReadFrame();
    PerTileFrame(form);
    const std::vector<uint8_t> perTile = ReadFrame();
    const size_t pixels = size_t(FrameWidth) * FrameHeight;
    const size_t differing = DifferingPixels(oneQuad.data(), perTile.data(), pixels, GridColourTolerance);

    using Clock = std::chrono::steady_clock;
    double oneQuadSeconds = 0, perTileSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        form->glvRender(form->glv);
        glFinish();
        const auto middle = Clock::now();
        PerTileFrame(form);
        glFinish();
        const auto end = Clock::now();
        const double frame = std::chrono::duration<double>(middle - start).count();
        oneQuadSeconds += frame;
        perTileSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(frame);
    }
    const TPreviewGrid grid = PreviewGrid(form->GetPreviewState());
    const double speedup = oneQuadSeconds > 0 ? perTileSeconds / oneQuadSeconds : 0;
    state.counters["tiles"] = double(4 * grid.Columns * grid.Rows);
    state.counters["per_tile_ms"] = benchmark::Counter(perTileSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["speedup"] = speedup;
    state.counters["differing_px"] = double(differing);

    char error[160] = "";
    if (double(differing) > GridEdgeRoundingShare * double(pixels))
        std::snprintf(error, sizeof(error), "%zu pixels differ from the tile-by-tile frame", differing);
    else if (mode == tmTileFloor && extraTiles >= 100 && speedup < 2.0)
        std::snprintf(error, sizeof(error), "the floor is only %.2fx faster than tile by tile (at least 2x)",
                      speedup);
    else if (speedup < 0.9)
        std::snprintf(error, sizeof(error), "slower than tile by tile (%.2fx)", speedup);
    if (error[0])
        state.SkipWithError(error);
}

void FrameArguments(benchmark::internal::Benchmark *b)
{
    for (int mode : {int(tmTile2D), int(tmTileWall), int(tmTileFloor)})
        for (int extra : {0, 10, 100})
            b->Args({mode, extra});
    b->ArgNames({"view", "extra"});
}

// The state work of every perspective frame on its own: the two filters,
// the anisotropy query and its setting. A frame minus this is drawing.
void BM_FrameStateCalls(benchmark::State &state)
{
    TBench &bench = Bench();
    if (!bench.Ready) {
        state.SkipWithError(bench.Error.c_str());
        return;
    }
    pglBindTexture(GL_TEXTURE_2D, bench.Form->GetTexture().GetId());
    for (auto _ : state) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        GLfloat maxAnisotropy = 0;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy);
        glFinish();
    }
}

BENCHMARK(BM_FrameStateCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Apply(FrameArguments)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

// ---------------------------------------------------------------------------
// Paste

// A square PNG of a smooth picture with fine grain, about as compressible
// as a photographed texture.
std::string WriteTexturePng(int size)
{
    std::vector<unsigned char> rgba(size_t(size) * size_t(size) * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28);
            unsigned char *p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = uint8_t((x * 255 / size + grain) & 0xFF);
            p[1] = uint8_t((y * 255 / size + grain) & 0xFF);
            p[2] = uint8_t(((x + y) * 127 / size + grain) & 0xFF);
            p[3] = 255;
        }
    const std::string path = "/tmp/tessellon-bench-" + std::to_string(size) + ".png";
    if (!SavePngRGBA(path.c_str(), size, size, rgba.data()))
        return std::string();
    return path;
}

// Waits until this program sees an image on the clipboard.
bool ImageOffered()
{
    for (int i = 0; i < 1000; ++i) {
        Application->HandleMessage(10);
        if (!ClipboardImageTypes().empty())
            return true;
    }
    return false;
}

struct TPasteSource {
    std::unique_ptr<TClipboardOwner> Owner;
    std::string Error;
};

// One clipboard owner at a time, serving the size asked for last.
TPasteSource &PasteSource(int size)
{
    static TPasteSource source;
    static int served = 0;
    if (served == size)
        return source;
    source.Owner.reset();
    source.Error.clear();
    served = size;
    const std::string file = WriteTexturePng(size);
    if (file.empty()) {
        source.Error = "cannot write the PNG";
        return source;
    }
    source.Owner = std::make_unique<TClipboardOwner>("image/png", file);
    if (!source.Owner->Started() || !ImageOffered())
        source.Error = "xclip's PNG never showed on the clipboard";
    return source;
}

bool PasteReady(benchmark::State &state, int size)
{
    TBench &bench = Bench();
    if (!bench.Ready) {
        state.SkipWithError(bench.Error.c_str());
        return false;
    }
    TPasteSource &source = PasteSource(size);
    if (!source.Error.empty()) {
        state.SkipWithError(source.Error.c_str());
        return false;
    }
    return true;
}

void BM_PasteLatency(benchmark::State &state)
{
    const int size = int(state.range(0));
    if (!PasteReady(state, size))
        return;
    TMain *form = Bench().Form;
    for (auto _ : state) {
        form->mPasteClick(form->mPaste);
        glFinish();
    }
    if (!Bench().Error.empty())
        state.SkipWithError(Bench().Error.c_str());
    else if (form->GetTexture().GetWidth() != uint32_t(size))
        state.SkipWithError("the paste did not arrive");
}

void BM_PasteFetch(benchmark::State &state)
{
    const int size = int(state.range(0));
    if (!PasteReady(state, size))
        return;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> data = ClipboardData("image/png");
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["png_MB"] = double(bytes) / 1e6;
}

void BM_PasteDecode(benchmark::State &state)
{
    const int size = int(state.range(0));
    if (!PasteReady(state, size))
        return;
    const std::vector<uint8_t> data = ClipboardData("image/png");
    for (auto _ : state) {
        TBitmap bitmap;
        int width = 0, height = 0;
        if (DecodeImageData(data.data(), data.size(), bitmap, width, height) != crOk) {
            state.SkipWithError("the PNG did not decode");
            return;
        }
    }
}

// The pasted image, decoded outside the timed loop; false (the run marked
// as failed) when there is none.
bool DecodedPaste(benchmark::State &state, int size, TBitmap &bitmap)
{
    if (!PasteReady(state, size))
        return false;
    const std::vector<uint8_t> data = ClipboardData("image/png");
    int width = 0, height = 0;
    if (DecodeImageData(data.data(), data.size(), bitmap, width, height) != crOk || width != size || height != size) {
        state.SkipWithError("the PNG did not decode");
        return false;
    }
    return true;
}

void BM_PasteUploadBitmap(benchmark::State &state)
{
    const int size = int(state.range(0));
    TBitmap bitmap;
    if (!DecodedPaste(state, size, bitmap))
        return;
    CTexture texture;
    for (auto _ : state) {
        if (!texture.UploadBitmap(&bitmap, -1)) {
            state.SkipWithError("the upload failed");
            break;
        }
        glFinish();
    }
    texture.Release();
}

void BM_PasteUploadPixels(benchmark::State &state)
{
    const int size = int(state.range(0));
    // The same image as RGB rows, converted outside the timed loop.
    TBitmap bitmap;
    if (!DecodedPaste(state, size, bitmap))
        return;
    const size_t count = size_t(size) * size_t(size);
    std::vector<uint8_t> bgrx(count * 4), rgb(count * 3);
    if (!bitmap.ReadBGRX32(bgrx.data(), bgrx.size())) {
        state.SkipWithError("the pixels could not be read");
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        rgb[i * 3] = bgrx[i * 4 + 2];
        rgb[i * 3 + 1] = bgrx[i * 4 + 1];
        rgb[i * 3 + 2] = bgrx[i * 4];
    }
    CTexture texture;
    for (auto _ : state) {
        texture.UploadPixels(uint32_t(size), uint32_t(size), false, true, rgb.data());
        glFinish();
    }
    if (texture.GetWidth() != uint32_t(size))
        state.SkipWithError("the upload failed");
    texture.Release();
}

BENCHMARK(BM_PasteLatency)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PasteFetch)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PasteDecode)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PasteUploadBitmap)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PasteUploadPixels)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
