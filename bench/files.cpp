// Following a picture file.
//
// ReloadLatency/<size>: a square PNG that the window follows is saved the
// way most editors save (a new file written beside it and renamed over it);
// the time from the rename to the new texture being ready to draw (uploaded
// with mipmaps, glFinish). It runs through the same pieces as the window:
// the file watcher, the file's fetch step, the image intake's worker and the
// upload in bands. The watcher waits for the file to settle first (settle_ms, by
// design), so "after_settle_ms" is the part that is work: reading, decoding
// and uploading, and the hops between threads.
//
// ReloadDecode/<size>: decoding the same file's bytes alone, as the intake's
// worker does, for comparison.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/intake/FileSource.h"
#include "app/intake/ImageIntake.h"
#include "app/intake/PictureFeed.h"
#include "app/intake/PictureUpload.h"
#include "gl/EntryPoints.h"
#include "toolkit/Application.h"
#include "platform/ImageFile.h"
#include "platform/OffscreenGL.h"
#include "support/FeedHost.h"
#include "texture/Texture.h"

namespace {

using Clock = std::chrono::steady_clock;

// A picture with texture-like grain, different for every Version, so that
// every save is a new picture.
std::string WriteGrainPng(const std::string &path, int size, uint32_t version)
{
    std::vector<unsigned char> rgba(size_t(size) * size_t(size) * 4);
    uint32_t seed = 2654435761u * (version + 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28);
            unsigned char *p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = uint8_t((x * 255 / size + grain + int(version) * 40) & 0xFF);
            p[1] = uint8_t((y * 255 / size + grain) & 0xFF);
            p[2] = uint8_t(((x + y) * 127 / size + grain) & 0xFF);
            p[3] = 255;
        }
    return SavePngRGBA(path.c_str(), size, size, rgba.data()) ? path : std::string();
}

// The window's way of following a file, with an offscreen context: the
// feed, its texture and the file source; what it says is noted, not shown.
class TReloadHost : public TFeedHost {
public:
    TFileSource Files{Feed};
    int ShownCount = 0;
    Clock::time_point ShownAt;

protected:
    void Shown() override
    {
        glFinish();
        ++ShownCount;
        ShownAt = Clock::now();
    }
};

// Handles events until the host has shown Count pictures, for at most 20 s.
bool WaitForShown(TReloadHost &host, int count)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (host.ShownCount < count && host.Problem.empty()) {
        if (Clock::now() > deadline)
            return false;
        Application->HandleMessage(5);
    }
    return host.ShownCount >= count;
}

std::string Folder() { return "/tmp/tessellon-bench-files"; }

void BM_ReloadLatency(benchmark::State &state)
{
    const int size = int(state.range(0));
    std::error_code madeError;
    std::filesystem::create_directories(Folder(), madeError);
    const std::string path = Folder() + "/texture-" + std::to_string(size) + ".png";
    // Two versions of the picture, written once; each save copies one of
    // them beside the followed file and renames it over.
    const std::string versions[2] = {WriteGrainPng(Folder() + "/v0.png", size, 0),
                                     WriteGrainPng(Folder() + "/v1.png", size, 1)};
    if (versions[0].empty() || versions[1].empty() || WriteGrainPng(path, size, 2).empty()) {
        state.SkipWithError("cannot write the PNGs");
        return;
    }
    TReloadHost host;
    if (!host.Error.empty()) {
        state.SkipWithError(host.Error.c_str());
        return;
    }
    host.Files.Open(path);
    if (!WaitForShown(host, 1)) {
        state.SkipWithError("the file never showed");
        return;
    }
    double workSeconds = 0;
    for (auto _ : state) {
        const std::string staged = path + ".new";
        std::error_code copyError;
        std::filesystem::copy_file(versions[host.ShownCount % 2], staged,
                                   std::filesystem::copy_options::overwrite_existing, copyError);
        if (copyError) {
            state.SkipWithError("cannot stage the save");
            return;
        }
        const int before = host.ShownCount;
        const auto saved = Clock::now();
        std::rename(staged.c_str(), path.c_str());
        if (!WaitForShown(host, before + 1)) {
            state.SkipWithError(("the save never showed: " + host.Problem).c_str());
            return;
        }
        const double seconds = std::chrono::duration<double>(host.ShownAt - saved).count();
        state.SetIterationTime(seconds);
        workSeconds += seconds - host.Files.Watcher().SettleMs() / 1e3;
    }
    state.counters["settle_ms"] = host.Files.Watcher().SettleMs();
    state.counters["after_settle_ms"] = benchmark::Counter(workSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

void BM_ReloadDecode(benchmark::State &state)
{
    const int size = int(state.range(0));
    const std::string path = WriteGrainPng("/tmp/tessellon-bench-decode.png", size, 0);
    if (path.empty()) {
        state.SkipWithError("cannot write the PNG");
        return;
    }
    const std::atomic<bool> cancel{false};
    const TIntakeSource read = FileSource(path, cancel);
    for (auto _ : state) {
        state.PauseTiming();
        TIntakeSource source;
        source.Bytes = read.Bytes;
        state.ResumeTiming();
        const TIntakeResult result = CImageIntake::Decode(std::move(source), 16384, cancel);
        if (result.Status != isOk) {
            state.SkipWithError("the PNG did not decode");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_ReloadLatency)->Arg(1024)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReloadDecode)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(1.0);
