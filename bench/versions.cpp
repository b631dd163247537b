// What keeping the previous version costs: an 8192 x 8192 reload through the picture feed with
// the replaced texture kept, against the same reload without it.
//
// ReloadPeakMemory/8192: a file loaded, saved again (the first reload), then
// saved once more: the reload measured. Each is done twice, first with the
// feed keeping no previous version, then keeping it. Counters, in MB above
// the resident memory before the first load: held_without_MB and
// held_with_MB (what stays after the measured reload), peak_without_MB and
// peak_with_MB (the peak resident memory during it), their differences
// extra_held_MB and extra_peak_MB, and texture_MB, the storage of one such
// texture with its levels. reload_without_ms and reload_with_ms time the
// measured reload. The benchmark fails when keeping the previous version
// adds more than one texture of its size (plus a tenth and 64 MB for the
// allocator) to either the memory held or the peak.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/intake/FileSource.h"
#include "app/intake/PictureFeed.h"
#include "gl/EntryPoints.h"
#include "platform/OffscreenGL.h"
#include "support/ProcessMemory.h"
#include "support/TexturePng.h"
#include "texture/PreviousVersion.h"
#include "texture/Texture.h"
#include "toolkit/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TRun {
    double HeldMB = 0;
    double PeakMB = 0;
    double ReloadMs = 0;
};

// Reloads Path through a feed of its own three times, keeping the previous
// version or not, and measures the third; an error, or empty.
std::string ReloadThrice(TOffscreenGLContext &context, const std::string &path, bool keep, TRun &run)
{
    const double base = MemoryMB("VmRSS:");
    CTexture target;
    CPreviousVersion previous;
    std::string error;
    {
        CPictureFeed feed([&context] { return context.MakeCurrent(); }, target, keep ? &previous : nullptr);
        bool done = false;
        feed.Listen([&](const TPictureOutcome &outcome) {
            done = true;
            if (!outcome.Shown)
                error = "not shown: " + outcome.Problem;
        });
        const auto load = [&] {
            done = false;
            TPictureRequest request;
            request.Origin = poFile;
            request.Verb = "reloading";
            request.Path = path;
            request.TitleNote = "not reloaded: ";
            request.Fetch = [path](const std::atomic<bool> &cancel) { return FileSource(path, cancel); };
            feed.Request(std::move(request));
            while (!done)
                Application->HandleMessage(5);
            glFinish();
        };
        load();
        load();
        if (keep && error.empty() && !previous.Held())
            error = "the previous version was not kept";
        if (error.empty() && ResetPeakMemory()) {
            const auto start = Clock::now();
            load();
            run.ReloadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            run.PeakMB = MemoryMB("VmHWM:") - base;
            run.HeldMB = MemoryMB("VmRSS:") - base;
        } else if (error.empty()) {
            error = "cannot reset the peak resident memory";
        }
        feed.Stop();
    }
    context.MakeCurrent();
    target.Release();
    previous.Release();
    glFinish();
    return error;
}

void BM_ReloadPeakMemory(benchmark::State &state)
{
    const int size = int(state.range(0));
    TOffscreenGLContext context;
    if (!context.Create() || !context.MakeCurrent()) {
        state.SkipWithError("no GL context");
        return;
    }
    InitGLEntryPoints();
    const std::string path = WriteTexturePng(size);
    if (path.empty()) {
        state.SkipWithError("cannot write the test picture");
        return;
    }
    TRun without, with;
    std::string error;
    for (auto _ : state) {
        if (error.empty())
            error = ReloadThrice(context, path, false, without);
        if (error.empty())
            error = ReloadThrice(context, path, true, with);
    }
    std::remove(path.c_str());
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double texture = double(MipmappedTextureBytes(uint32_t(size), uint32_t(size))) / (1024.0 * 1024.0);
    state.counters["texture_MB"] = texture;
    state.counters["held_without_MB"] = without.HeldMB;
    state.counters["held_with_MB"] = with.HeldMB;
    state.counters["peak_without_MB"] = without.PeakMB;
    state.counters["peak_with_MB"] = with.PeakMB;
    state.counters["extra_held_MB"] = with.HeldMB - without.HeldMB;
    state.counters["extra_peak_MB"] = with.PeakMB - without.PeakMB;
    state.counters["reload_without_ms"] = without.ReloadMs;
    state.counters["reload_with_ms"] = with.ReloadMs;
    const double allowed = 1.1 * texture + 64.0;
    if (with.HeldMB - without.HeldMB > allowed || with.PeakMB - without.PeakMB > allowed)
        state.SkipWithError("keeping the previous version costs more than one texture of its size");
}

BENCHMARK(BM_ReloadPeakMemory)->Arg(8192)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
