// Seen from a distance: the floor at ExtraTiles 10 drawn with the hex-tiling break-up against
// without it (at most twice the frame time), and the repetition score of a large picture.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/preview/DistantView.h"
#include "app/preview/PreviewRenderer.h"
#include "gl/EntryPoints.h"
#include "image/PixelImage.h"
#include "image/RepetitionScore.h"
#include "platform/OffscreenGL.h"
#include "texture/Texture.h"

namespace {

constexpr int FrameWidth = 1920, FrameHeight = 1080;

std::vector<uint8_t> Noise(size_t bytes)
{
    std::vector<uint8_t> out(bytes);
    uint32_t state = 2024;
    for (uint8_t &b : out) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return out;
}

// A context with a full-HD colour buffer bound and a 1024 x 1024 picture
// uploaded, made once for the whole run.
struct TFloorBench {
    bool Ready = false;
    CTexture Texture;

    TFloorBench()
    {
        auto *context = new TOffscreenGLContext;
        if (!context->Create() || !context->MakeCurrent())
            return;
        InitGLEntryPoints();
        const auto proc = [](const char *name) { return GetGLProcAddress(name); };
        const auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(proc("glGenFramebuffers"));
        const auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(proc("glBindFramebuffer"));
        const auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(proc("glGenRenderbuffers"));
        const auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(proc("glBindRenderbuffer"));
        const auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(proc("glRenderbufferStorage"));
        const auto attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(proc("glFramebufferRenderbuffer"));
        if (!GLEntryPointsReady() || !genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer ||
            !storage || !attach)
            return;
        GLuint framebuffer = 0, colour = 0;
        genRenderbuffers(1, &colour);
        bindRenderbuffer(GL_RENDERBUFFER, colour);
        storage(GL_RENDERBUFFER, GL_RGBA8, FrameWidth, FrameHeight);
        genFramebuffers(1, &framebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        TPixelImage picture;
        if (!picture.Allocate(1024, 1024, false))
            return;
        const std::vector<uint8_t> noise = Noise(picture.Bytes());
        std::copy(noise.begin(), noise.end(), picture.Data());
        Ready = Texture.UploadImage(picture);
    }
};

TFloorBench &Bench()
{
    static TFloorBench *bench = new TFloorBench;
    return *bench;
}

double FrameSeconds(const TPreviewState &State)
{
    TFloorBench &bench = Bench();
    const auto start = std::chrono::steady_clock::now();
    RenderPreview(State, {bench.Texture.GetId(), bench.Texture.GetWidth(), bench.Texture.GetHeight()}, FrameWidth,
                  FrameHeight);
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor at ExtraTiles 10 with bilinear filtering, the break-up off and
// on in turns (the first of a pair pays for waking the driver's threads);
// the time is the break-up's frame, "ratio" its time over the plain one's
// beside it. Under a software renderer the break-up samples without
// anisotropy (see PreviewAnisotropy) while the plain floor keeps the
// driver's largest: "ratio_same_anisotropy" compares it with a plain floor
// sampled as the break-up is, the cost of the blending alone.
void BM_FloorBreakUp(benchmark::State &state)
{
    if (!Bench().Ready) {
        state.SkipWithError("no GL context");
        return;
    }
    TPreviewState plain;
    plain.TileMode = tmTileFloor;
    plain.ExtraTiles = 10;
    plain.Bilinear = true;
    TPreviewState broken = plain;
    broken.BreakUp = true;
    TPreviewState alike = plain;
    alike.Anisotropy = int(PreviewAnisotropy(broken));
    FrameSeconds(plain);
    FrameSeconds(broken);
    FrameSeconds(alike);
    double plainSeconds = 0, brokenSeconds = 0, alikeSeconds = 0;
    bool brokenFirst = false;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (brokenFirst) {
            b = FrameSeconds(broken);
            a = FrameSeconds(plain);
        } else {
            a = FrameSeconds(plain);
            b = FrameSeconds(broken);
        }
        alikeSeconds += FrameSeconds(alike);
        brokenFirst = !brokenFirst;
        plainSeconds += a;
        brokenSeconds += b;
        state.SetIterationTime(b);
    }
    const double ratio = plainSeconds > 0 ? brokenSeconds / plainSeconds : 0;
    state.counters["plain_ms"] = benchmark::Counter(plainSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = ratio;
    state.counters["ratio_same_anisotropy"] = alikeSeconds > 0 ? brokenSeconds / alikeSeconds : 0;
    if (ratio > 2.0) {
        char error[96];
        std::snprintf(error, sizeof(error), "the break-up takes %.2fx the plain floor's frame (at most 2x)", ratio);
        state.SkipWithError(error);
    }
}

// The repetition score of a 4096 x 4096 RGB picture, measured whole.
void BM_RepetitionScore(benchmark::State &state)
{
    const uint32_t side = uint32_t(state.range(0));
    const std::vector<uint8_t> pixels = Noise(size_t(side) * side * 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureRepetition(pixels.data(), side, side, Rgb8).Score);
}

} // namespace

BENCHMARK(BM_FloorBreakUp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RepetitionScore)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
