// The preview's own costs.
//
// Frame/<view>/<extra tiles>: one frame of glvRender into a 1920 by 1080
// framebuffer object, finished with glFinish, next to a baseline drawn in
// the same iterations that covers the same area with one quad and repeat
// wrapping. "ratio" is grid time over baseline time: the price of drawing
// the grid quad by quad in immediate mode.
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
#include "gl/EntryPoints.h"
#include "math/Camera.h"
#include "platform/Application.h"
#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "platform/GLContext.h"
#include "platform/ImageFile.h"
#include "platform/MessageBox.h"
#include "tests/support/ClipboardOwner.h"

namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

// The form, drawing into an offscreen framebuffer of full-HD size in its
// own context. Made once for the whole run.
struct TBench {
    TMain *Form = nullptr;
    GLuint Framebuffer = 0;
    GLuint Colour = 0;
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
        auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(GetGLProcAddress("glGenFramebuffers"));
        auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(GetGLProcAddress("glBindFramebuffer"));
        auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(GetGLProcAddress("glGenRenderbuffers"));
        auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(GetGLProcAddress("glBindRenderbuffer"));
        auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(GetGLProcAddress("glRenderbufferStorage"));
        auto attach =
            reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(GetGLProcAddress("glFramebufferRenderbuffer"));
        auto status =
            reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(GetGLProcAddress("glCheckFramebufferStatus"));
        if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer || !storage || !attach ||
            !status) {
            Error = "no framebuffer objects";
            return;
        }
        genRenderbuffers(1, &Colour);
        bindRenderbuffer(GL_RENDERBUFFER, Colour);
        storage(GL_RENDERBUFFER, GL_RGBA8, FrameWidth, FrameHeight);
        genFramebuffers(1, &Framebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Colour);
        if (status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Error = "incomplete framebuffer";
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

// What the grid covers, drawn as one quad with repeat wrapping, after the
// same set-up as the frame: the least a frame of that view can cost.
void BaselineFrame(TMain *form)
{
    const CTexture &texture = form->GetTexture();
    const float texAspect = float(texture.GetWidth()) / float(texture.GetHeight());
    const float viewAspect = float(FrameWidth) / float(FrameHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    pglBindTexture(GL_TEXTURE_2D, texture.GetId());
    int columns = 2, rows = 2;
    if (form->GetTileMode() == tmTile2D) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const float sy = 2.0f * (float(texture.GetHeight()) / float(FrameHeight));
        glScalef(sy / viewAspect, sy, 1.0f);
    } else {
        CCamera camera;
        if (form->GetTileMode() == tmTileWall) {
            columns = 20;
            camera.SetPosition(CVector(0, 0, 4, 1));
            camera.Yaw(-0.8726646f);
        } else {
            rows = 20;
            camera.SetPosition(CVector(0, 0, 1, 1));
            camera.Pitch(1.5707964f);
        }
        camera.SetAspect(viewAspect);
        glLoadMatrixf(camera.Projection.m);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(camera.View.m);
    }
    const bool bilinear = form->GetBilinear();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, bilinear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    if (form->GetTileMode() != tmTile2D) {
        GLfloat maxAnisotropy = 0;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glScalef(form->GetScale() * texAspect, form->GetScale(), 1.0f);
    const float c = float(columns + form->GetExtraTiles()), r = float(rows + form->GetExtraTiles());
    // Tile (i, j) has s = x - i and t = j + 1 - y: with repeat, s = x, t = -y.
    glBegin(GL_QUADS);
    glTexCoord2f(-c, r);
    glVertex2f(-c, -r);
    glTexCoord2f(c, r);
    glVertex2f(c, -r);
    glTexCoord2f(c, -r);
    glVertex2f(c, r);
    glTexCoord2f(-c, -r);
    glVertex2f(-c, r);
    glEnd();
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

    // The baseline draws the same picture: pixels that differ by more than
    // rounding are counted (edges of the grid may differ by a pixel).
    form->glvRender(form->glv);
    const std::vector<uint8_t> grid = ReadFrame();
    BaselineFrame(form);
    const std::vector<uint8_t> baseline = ReadFrame();
    long differing = 0;
    for (size_t i = 0; i < grid.size(); i += 4)
        if (std::abs(int(grid[i]) - int(baseline[i])) > 8 || std::abs(int(grid[i + 1]) - int(baseline[i + 1])) > 8 ||
            std::abs(int(grid[i + 2]) - int(baseline[i + 2])) > 8)
            ++differing;

    using Clock = std::chrono::steady_clock;
    double gridSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        form->glvRender(form->glv);
        glFinish();
        const auto middle = Clock::now();
        BaselineFrame(form);
        glFinish();
        const auto end = Clock::now();
        const double grid = std::chrono::duration<double>(middle - start).count();
        gridSeconds += grid;
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(grid);
    }
    const int columns = (mode == tmTileWall ? 20 : 2) + extraTiles, rows = (mode == tmTileFloor ? 20 : 2) + extraTiles;
    state.counters["quads"] = double(4 * columns * rows);
    state.counters["baseline_ms"] = benchmark::Counter(baselineSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = baselineSeconds > 0 ? gridSeconds / baselineSeconds : 0;
    state.counters["differing_px"] = double(differing);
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
