// Replacing the picture shown: a pasted PNG through the window's picture feed, first over nothing
// and then over a picture of its size, with a frame drawn every tick meanwhile.
//
// ReplacePaste/<size>/<replace>/<worker>: the time from the request to the
// new texture shown (latency_ms), the longest the window's thread was held
// between two frames meanwhile (stall_ms: what a key pressed then waits at
// most), and the process's peak resident memory during the paste (peak_MB,
// and rise_MB above what it held before; huge_MB of the memory held just
// after it sits on transparent huge pages; user_ms and system_ms the
// processor time of all its threads meanwhile). The paste's bytes are read from
// the file when the paste fetches them, as a file's are, so that the
// benchmark's own copy is not counted. The stages, in ms from the request:
// sized_ms (the header read, room made), decoded_ms (every band decoded and
// sent, the seams measured), handed_ms (the worker's texture handed to the
// window) and the latency (its fence passed, shown). replace 0 pastes over nothing,
// 1 over a picture of the same size; worker 1 uploads on the upload worker,
// 0 on the window's thread (the fallback where no worker context can be
// made). The goals stand beside the figures: every frame (and so every key)
// within 300 ms, and a 16384 x 16384 paste over another within 3 s and a
// peak of 2.5 GiB. On a machine shared with other work the figures vary:
// the load is printed with them.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/intake/PictureFeed.h"
#include "gl/EntryPoints.h"
#include "platform/MallocTunables.h"
#include "platform/OffscreenGL.h"
#include "support/FeedHost.h"
#include "support/LoadAverage.h"
#include "support/ProcessorTime.h"
#include "support/ProcessMemory.h"
#include "support/TexturePng.h"
#include "texture/PreviousVersion.h"
#include "texture/Texture.h"
#include "toolkit/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// In one read, as the program's file source does: a byte at a time would
// be counted as the paste's time.
std::vector<uint8_t> ReadBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(file ? size_t(file.tellg()) : 0);
    file.seekg(0);
    if (!bytes.empty() && !file.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size())))
        bytes.clear();
    return bytes;
}

// The window's way of taking pictures, with an offscreen context: a feed
// with the previous version kept, and a frame that samples the texture
// shown at every tick, as the window's would.
class TReplaceHost : public TFeedHost {
public:
    TReplaceHost() : TFeedHost(true)
    {
        Feed.SetOnStage([this](const char *stage) { Stages[stage] = Ms(Clock::now() - Start); });
    }

    // A small frame that samples the texture shown.
    void Frame()
    {
        Context.MakeCurrent();
        glViewport(0, 0, 64, 64);
        glClear(GL_COLOR_BUFFER_BIT);
        if (Texture.GetId() != 0) {
            glEnable(GL_TEXTURE_2D);
            pglBindTexture(GL_TEXTURE_2D, Texture.GetId());
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0), glVertex2f(-1, -1);
            glTexCoord2f(1, 0), glVertex2f(1, -1);
            glTexCoord2f(1, 1), glVertex2f(1, 1);
            glTexCoord2f(0, 1), glVertex2f(-1, 1);
            glEnd();
            glDisable(GL_TEXTURE_2D);
        }
        glFinish();
    }

    // Pastes Png and draws a frame at every turn of the event loop until it
    // shows: latency and the longest turn, in ms; false when it failed.
    bool Paste(const std::string &path, double &latency, double &stall)
    {
        Ended = false;
        Problem.clear();
        Stages.clear();
        TPictureRequest request;
        request.Fetch = [path](const std::atomic<bool> &) {
            TIntakeSource source;
            source.Bytes = ReadBytes(path);
            return source;
        };
        const auto start = Start = Clock::now();
        Feed.Request(std::move(request));
        auto last = Clock::now();
        stall = Ms(last - start);
        while (!Ended && Clock::now() - start < std::chrono::seconds(120)) {
            Application->HandleMessage(16);
            Frame();
            const auto now = Clock::now();
            stall = std::max(stall, Ms(now - last));
            last = now;
        }
        latency = Ms(Clock::now() - start);
        return Ended && Problem.empty();
    }

    Clock::time_point Start;
    std::map<std::string, double> Stages;
};

void BM_ReplacePaste(benchmark::State &state)
{
    const int size = int(state.range(0));
    const bool replace = state.range(1) != 0;
    CPictureFeed::UploadWorkerAllowed = state.range(2) != 0;
    const std::string path = WriteTexturePng(size);
    if (path.empty()) {
        state.SkipWithError("cannot write the PNG");
        return;
    }
    const double pngMB = double(ReadBytes(path).size()) / (1024.0 * 1024.0);
    double latency = 0, stall = 0, peak = 0, rise = 0, huge = 0, userMs = 0, systemMs = 0;
    std::map<std::string, double> stages;
    for (auto _ : state) {
        TReplaceHost host;
        if (!host.Error.empty()) {
            state.SkipWithError(host.Error.c_str());
            break;
        }
        if (replace && !host.Paste(path, latency, stall)) {
            state.SkipWithError(("the first picture did not show: " + host.Problem).c_str());
            break;
        }
        // Released textures go on the worker: let them go first.
        for (int i = 0; i < 20; ++i)
            Application->HandleMessage(10);
        const double before = MemoryMB("VmRSS:");
        ResetPeakMemory();
        const TProcessorTime startTime = ProcessorTime();
        if (!host.Paste(path, latency, stall)) {
            state.SkipWithError(("the picture did not show: " + host.Problem).c_str());
            break;
        }
        peak = MemoryMB("VmHWM:");
        huge = HugePageMB();
        const TProcessorTime endTime = ProcessorTime();
        userMs = endTime.UserMs - startTime.UserMs;
        systemMs = endTime.SystemMs - startTime.SystemMs;
        stages = host.Stages;
        rise = peak - before;
        state.SetIterationTime(latency / 1e3);
        if (host.Feed.UploadsOffThread() != CPictureFeed::UploadWorkerAllowed)
            state.SkipWithError(("no upload worker: " + host.Feed.WorkerProblem()).c_str());
    }
    std::remove(path.c_str());
    CPictureFeed::UploadWorkerAllowed = true;
    for (const auto &[stage, at] : stages)
        state.counters[stage + "_ms"] = at;
    state.counters["png_MB"] = pngMB;
    state.counters["latency_ms"] = latency;
    state.counters["stall_ms"] = stall;
    state.counters["peak_MB"] = peak;
    state.counters["rise_MB"] = rise;
    state.counters["huge_MB"] = huge;
    state.counters["user_ms"] = userMs;
    state.counters["system_ms"] = systemMs;
    state.counters["load"] = LoadAverage();
    std::string goals = "goal: stall <= 300 ms";
    if (size == 16384 && replace)
        goals += ", latency <= 3000 ms, peak <= 2560 MB";
    state.SetLabel(goals);
}

} // namespace

BENCHMARK(BM_ReplacePaste)
    ->ArgsProduct({{4096, 8192, 16384}, {0, 1}, {1, 0}})
    ->ArgNames({"size", "replace", "worker"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
