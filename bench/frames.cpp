// Frames of the preview as the window draws them.
//
// Frame/<view>/<extra tiles>: one frame as the window draws it (RenderPreview
// with the window's state on a 512 x 512 texture: the grid as one quad with repeat
// wrapping, cut to the screen in 2D) into a 1920 by 1080 framebuffer object,
// finished with glFinish, next to the same frame drawn tile by tile in the
// same iterations. "per_tile_ms" is the tile-by-tile time, "speedup" the
// tile-by-tile time over the one-quad time. The two pictures must agree but
// for edge rounding, the floor at 100 extra tiles must be at least 1.5 times
// as fast as tile by tile (on a texture that fills the screen both ways
// spend most of the frame sampling the far tiles anisotropically, which the
// one quad cannot save: a quiet machine measures 2.0x, a lost speed-up about
// 1x), and no frame may be clearly slower than tile by
// tile (half its speed: on a loaded two-core machine frames of equal cost
// measure anywhere from 0.6x to 1.1x); otherwise the benchmark fails.
//
// At 100 extra tiles "vs_extra10" is the frame's time over its time at 10
// extra tiles in the same view, printed beside its goal: in 2D both frames
// fill the screen with the same texels, so the cost must not follow the
// rings off screen (goal: within 1.2x); the wall and floor are reported,
// their far tiles cost anisotropic sampling in sight.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "support/FormBench.h"
#include "app/window/Main.h"
#include "app/preview/PreviewRenderer.h"
#include "gl/EntryPoints.h"
#include "image/PixelImage.h"
#include "texture/Texture.h"

namespace {

// The texture the frames tile: 512 x 512 texels of soft colour with grain,
// with mipmaps, made once in the form's context. (The placeholder, 32 x 32,
// would not fill the screen at 10 extra rings, so that the rings would seem
// to cost what is in fact more screen.)
TPreviewTexture Shown(TMain *)
{
    static CTexture texture;
    if (texture.GetId() == 0) {
        constexpr uint32_t size = 512;
        TPixelImage image;
        if (!image.Allocate(size, size, Rgb8))
            return {};
        uint32_t seed = 7;
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) {
                seed = seed * 1664525u + 1013904223u;
                uint8_t *p = image.Data() + (size_t(y) * size + x) * 3;
                p[0] = uint8_t(x / 2 + (seed >> 28));
                p[1] = uint8_t(y / 2 + (seed >> 28));
                p[2] = uint8_t((x + y) / 4 + (seed >> 29));
            }
        texture.UploadImage(image);
    }
    return {texture.GetId(), texture.GetWidth(), texture.GetHeight()};
}

// The window's frame, drawn at full HD whatever size the hidden form's
// window has (none: it is never shown).
void OneQuadFrame(TMain *form) { RenderPreview(form->GetPreviewState(), Shown(form), FrameWidth, FrameHeight); }

// The frame as the first version drew it: one quad per tile.
void PerTileFrame(TMain *form)
{
    RenderPreviewPerTile(form->GetPreviewState(), Shown(form), FrameWidth, FrameHeight);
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
    TFormBench &bench = FormBench();
    if (!bench.Ready) {
        state.SkipWithError(bench.Error.c_str());
        return;
    }
    TMain *form = bench.Form;
    const auto mode = TTileMode(state.range(0));
    const int extraTiles = int(state.range(1));
    SetView(form, mode, extraTiles);

    OneQuadFrame(form);
    const std::vector<uint8_t> oneQuad = ReadFrame();
    PerTileFrame(form);
    const std::vector<uint8_t> perTile = ReadFrame();
    const size_t pixels = size_t(FrameWidth) * FrameHeight;
    const size_t differing = DifferingPixels(oneQuad.data(), perTile.data(), pixels, GridColourTolerance);

    // The two frames take turns at going first: the first of a pair also
    // pays for waking the driver's threads.
    using Clock = std::chrono::steady_clock;
    auto time = [](const auto &draw) {
        const auto start = Clock::now();
        draw();
        glFinish();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto drawOneQuad = [form] { OneQuadFrame(form); };
    auto drawPerTile = [form] { PerTileFrame(form); };
    double perTileSeconds = 0, oneQuadSeconds = 0;
    bool tilesFirst = false;
    for (auto _ : state) {
        double oneQuad = 0, perTile = 0;
        if (tilesFirst) {
            perTile = time(drawPerTile);
            oneQuad = time(drawOneQuad);
        } else {
            oneQuad = time(drawOneQuad);
            perTile = time(drawPerTile);
        }
        tilesFirst = !tilesFirst;
        perTileSeconds += perTile;
        oneQuadSeconds += oneQuad;
        state.SetIterationTime(oneQuad);
    }
    const double speedup = oneQuadSeconds > 0 ? perTileSeconds / oneQuadSeconds : 0;
    const TPreviewGrid grid = PreviewGrid(form->GetPreviewState());
    state.counters["tiles"] = double(4 * grid.Columns * grid.Rows);
    state.counters["per_tile_ms"] = benchmark::Counter(perTileSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["speedup"] = speedup;
    state.counters["differing_px"] = double(differing);
    // The one-quad frame at 10 extra tiles, per view, measured earlier in the run.
    static std::map<int, double> atTen;
    const double mean = oneQuadSeconds / double(state.iterations());
    if (extraTiles == 10)
        atTen[int(mode)] = mean;
    if (extraTiles == 100 && atTen.count(int(mode))) {
        const double ratio = mean / atTen[int(mode)];
        state.counters["vs_extra10"] = ratio;
        char label[96];
        if (mode == tmTile2D)
            std::snprintf(label, sizeof(label), "vs 10 extra: %.2fx (goal 1.2x: %s)", ratio,
                          ratio <= 1.2 ? "met" : "missed");
        else
            std::snprintf(label, sizeof(label), "vs 10 extra: %.2fx (reported)", ratio);
        state.SetLabel(label);
    }

    char error[160] = "";
    if (double(differing) > GridEdgeRoundingShare * double(pixels))
        std::snprintf(error, sizeof(error), "%zu pixels differ from the tile-by-tile frame", differing);
    else if (mode == tmTileFloor && extraTiles >= 100 && speedup < 1.5)
        std::snprintf(error, sizeof(error), "the floor is only %.2fx faster than tile by tile (at least 1.5x)",
                      speedup);
    else if (speedup < 0.5)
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

// Part of the state work of every perspective frame, on its own: the two
// filters, the anisotropy query and its setting.
void BM_FrameStateCalls(benchmark::State &state)
{
    TFormBench &bench = FormBench();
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
BENCHMARK(BM_Frame)->Apply(FrameArguments)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
