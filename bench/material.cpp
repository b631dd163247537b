// The lit material's cost.
//
// LitFrame/<view>: one 1920 x 1080 frame of a 1024 x 1024 material (albedo,
// normal, roughness and occlusion maps) drawn lit, timed against the same
// frame unlit in the same iterations, the two taking turns at going first.
// "unlit_ms" is the unlit frame's time, "lit_over_unlit" the ratio. A lit
// frame slower than 1.5 times the unlit one fails the benchmark.
// "cpu_lit_over_unlit" is the ratio of the process's processor time (the
// renderer's threads included), steadier on a shared machine. The frames
// carry the textures' revisions, as the window's do: the 2D view draws the
// lit colour baked once (made before timing), the perspective views the
// colour baked without the highlight, which they add from the baked surface.
//
// LitBake/<side>/<view>: the whole bake of a side x side material (albedo,
// normal, roughness, occlusion) after a change of light, over as many frames
// of 1920 x 1080 as it takes, in 2D (the lit colour) or on the floor (the
// colour without the highlight and the surface beside it); "frames" is
// their number, "longest_frame_ms" the slowest of them, the one a user might
// feel.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>

#include "app/preview/MaterialBake.h"
#include "app/preview/PreviewRenderer.h"
#include "gl/EntryPoints.h"
#include "image/PixelImage.h"
#include "platform/OffscreenGL.h"
#include "support/ProcessorTime.h"
#include "tests/support/Framebuffer.h"
#include "texture/Texture.h"

namespace {

constexpr int FrameWidth = 1920, FrameHeight = 1080, Side = 1024;

// Made once for the whole run: a context, a full-HD framebuffer and the maps.
struct TMaterialBench {
    TOffscreenGLContext Context;
    TFramebuffer Framebuffer;
    CTexture Albedo, Normal, Roughness, Occlusion;
    bool Ready = false;

    static bool Upload(CTexture &texture, uint32_t seed, uint32_t side = Side)
    {
        TPixelImage image;
        if (!image.Allocate(side, side, false))
            return false;
        uint32_t state = seed;
        for (uint32_t v = 0; v < side; ++v) {
            uint8_t *row = image.Row(v);
            for (size_t i = 0; i < size_t(side) * 3; ++i) {
                state = state * 1664525u + 1013904223u;
                row[i] = uint8_t(64 + (state >> 25));
            }
        }
        return texture.UploadImage(image);
    }

    TPreviewTexture Shown() const
    {
        TPreviewTexture texture{Albedo.GetId(), Albedo.GetWidth(), Albedo.GetHeight()};
        texture.Revision = Albedo.GetRevision();
        texture.Material = {Normal.GetId(), Roughness.GetId(), 0, Occlusion.GetId()};
        texture.Material.NormalRevision = Normal.GetRevision();
        texture.Material.RoughnessRevision = Roughness.GetRevision();
        texture.Material.OcclusionRevision = Occlusion.GetRevision();
        return texture;
    }

    TMaterialBench()
    {
        if (!Context.Create() || !Context.MakeCurrent())
            return;
        InitGLEntryPoints();
        Ready = GLEntryPointsReady() && Framebuffer.Create(FrameWidth, FrameHeight) && Upload(Albedo, 1) &&
                Upload(Normal, 2) && Upload(Roughness, 3) && Upload(Occlusion, 4);
    }
};

// Never destroyed: the context outlives nothing it needs at exit.
TMaterialBench &Bench()
{
    static TMaterialBench *bench = new TMaterialBench;
    return *bench;
}

void BM_LitFrame(benchmark::State &state)
{
    TMaterialBench &bench = Bench();
    if (!bench.Ready) {
        state.SkipWithError("no GL context, framebuffer or textures");
        return;
    }
    TPreviewState view;
    view.TileMode = TTileMode(state.range(0));
    view.Bilinear = true;
    TPreviewState lit = view;
    lit.Lit = true;
    TPreviewTexture texture = bench.Shown();

    using Clock = std::chrono::steady_clock;
    double litCpu = 0, unlitCpu = 0;
    auto time = [&](const TPreviewState &frame) {
        const double cpu = ProcessSeconds();
        const auto start = Clock::now();
        RenderPreview(frame, texture, FrameWidth, FrameHeight);
        glFinish();
        (frame.Lit ? litCpu : unlitCpu) += ProcessSeconds() - cpu;
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // Both programs made and the textures resident before timing.
    time(view);
    time(lit);
    litCpu = unlitCpu = 0;
    double litSeconds = 0, unlitSeconds = 0;
    bool unlitFirst = false;
    for (auto _ : state) {
        double litTime = 0, unlitTime = 0;
        if (unlitFirst) {
            unlitTime = time(view);
            litTime = time(lit);
        } else {
            litTime = time(lit);
            unlitTime = time(view);
        }
        unlitFirst = !unlitFirst;
        litSeconds += litTime;
        unlitSeconds += unlitTime;
        state.SetIterationTime(litTime);
    }
    const double ratio = unlitSeconds > 0 ? litSeconds / unlitSeconds : 0;
    state.counters["unlit_ms"] = benchmark::Counter(unlitSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["lit_over_unlit"] = ratio;
    state.counters["cpu_lit_over_unlit"] = unlitCpu > 0 ? litCpu / unlitCpu : 0;
    if (ratio > 1.5) {
        char error[200];
        std::snprintf(error, sizeof(error),
                      "a lit frame takes %.2f times an unlit one (at most 1.5): %.1f ms against %.1f ms, "
                      "processor time %.2f times",
                      ratio, litSeconds * 1e3 / double(state.iterations()),
                      unlitSeconds * 1e3 / double(state.iterations()), unlitCpu > 0 ? litCpu / unlitCpu : 0.0);
        state.SkipWithError(error);
    }
}

void BM_LitBake(benchmark::State &state)
{
    TMaterialBench &bench = Bench();
    const uint32_t side = uint32_t(state.range(0));
    if (!bench.Ready || !TMaterialBench::Upload(bench.Albedo, 1, side) ||
        !TMaterialBench::Upload(bench.Normal, 2, side) || !TMaterialBench::Upload(bench.Roughness, 3, side) ||
        !TMaterialBench::Upload(bench.Occlusion, 4, side)) {
        state.SkipWithError("no GL context, framebuffer or textures");
        return;
    }
    const TPreviewTexture texture = bench.Shown();
    TPreviewState lit;
    lit.TileMode = TTileMode(state.range(1));
    lit.Lit = true;
    lit.Bilinear = true;
    RenderPreview(lit, texture, FrameWidth, FrameHeight);
    glFinish();
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    int frames = 0;
    for (auto _ : state) {
        // Each round's light differs from the last one's.
        lit.LightAzimuth = lit.LightAzimuth == 0.0f ? 90.0f : 0.0f;
        double total = 0;
        do {
            const auto start = Clock::now();
            RenderPreview(lit, texture, FrameWidth, FrameHeight);
            glFinish();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            total += seconds;
            longest = std::max(longest, seconds);
            ++frames;
        } while (LitBakeUnderWay());
        state.SetIterationTime(total);
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["longest_frame_ms"] = longest * 1e3;
    // The other benchmarks' maps are 1024 x 1024.
    TMaterialBench::Upload(bench.Albedo, 1);
    TMaterialBench::Upload(bench.Normal, 2);
    TMaterialBench::Upload(bench.Roughness, 3);
    TMaterialBench::Upload(bench.Occlusion, 4);
}

BENCHMARK(BM_LitFrame)
    ->ArgName("view")
    ->Arg(int(tmTile2D))
    ->Arg(int(tmTileWall))
    ->Arg(int(tmTileFloor))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK(BM_LitBake)
    ->ArgNames({"side", "view"})
    ->Args({1024, int(tmTile2D)})
    ->Args({4096, int(tmTile2D)})
    ->Args({1024, int(tmTileFloor)})
    ->Args({4096, int(tmTileFloor)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
