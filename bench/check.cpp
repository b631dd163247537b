// --check over a folder of textures, as a pipeline runs it.
//
// CheckFolder: 200 textures of 512 x 512 (photo-like PNGs, seamless, each
// different) checked by the real program, once with --jobs 1 and once with
// --jobs 2, a few times each, the best time of each kept. Reports both times,
// the speed-up and each run's peak memory (the child's largest resident set).
// Fails when two jobs are not at least 1.6 times as fast as one on a machine
// with two processors or more, and on any exit status but 0 or 1.
//
// CheckMemory: 4096 x 4096 textures checked with --jobs 2, a folder of 3 and
// one of 9: the peak memory of each run and of one texture's pixels. Memory
// is held by the pictures in flight, never by the folder, so the larger
// folder must not need more than a quarter more than the smaller one.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli/CheckRun.h"
#include "platform/ImageFile.h"

namespace {

constexpr int Textures = 200;
constexpr int Side = 512;

// A seamless picture with grain: periodic waves with a whole number of
// periods across the side, so every edge meets its opposite, and noise.
bool WriteTexture(const std::string &path, uint32_t index, int Side = ::Side)
{
    std::vector<float> wave(size_t(Side), 0.0f);
    for (int i = 0; i < Side; ++i)
        wave[size_t(i)] = float(std::sin(6.283185307179586 * i / Side));
    std::vector<unsigned char> rgba(size_t(Side) * size_t(Side) * 4);
    uint32_t seed = 2654435761u * (index + 1);
    const int kx = 1 + int(index % 5), ky = 1 + int(index % 3);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 27) - 16;
            const float a = wave[size_t(x * kx % Side)], b = wave[size_t(y * ky % Side)];
            unsigned char *p = &rgba[(size_t(y) * size_t(Side) + size_t(x)) * 4];
            p[0] = uint8_t(std::clamp(int(128 + 80 * a) + grain, 0, 255));
            p[1] = uint8_t(std::clamp(int(128 + 80 * b) + grain, 0, 255));
            p[2] = uint8_t(std::clamp(int(128 + 40 * (a + b)) + grain, 0, 255));
            p[3] = 255;
        }
    return SavePngRGBA(path.c_str(), Side, Side, rgba.data());
}

struct TChildRun {
    int Status = -1;
    double Seconds = 0;
    double PeakMB = 0;
};

// The program run with its output thrown away: exit status, wall time and
// the child's peak resident memory.
TChildRun RunProgram(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    TChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakMB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

void CheckFolder(benchmark::State &state)
{
    std::error_code error;
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("tt-bench-check-" + std::to_string(getpid())))
                                   .string();
    std::filesystem::create_directories(folder, error);
    for (int i = 0; i < Textures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/t%03d.png", i);
        if (!WriteTexture(folder + name, uint32_t(i))) {
            state.SkipWithError("cannot write the textures");
            std::filesystem::remove_all(folder, error);
            return;
        }
    }
    TChildRun best[2];
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round)
            for (int jobs = 1; jobs <= 2; ++jobs) {
                const TChildRun run = RunProgram({TT_TESSELLON, "--check", "--jobs", std::to_string(jobs), folder});
                if (run.Status != 0 && run.Status != 1) {
                    state.SkipWithError(("tessellon --check ended with status " + std::to_string(run.Status)).c_str());
                    std::filesystem::remove_all(folder, error);
                    return;
                }
                TChildRun &kept = best[jobs - 1];
                if (kept.Status < 0 || run.Seconds < kept.Seconds)
                    kept = run;
            }
    }
    std::filesystem::remove_all(folder, error);
    const double speedup = best[0].Seconds / best[1].Seconds;
    state.counters["jobs1_s"] = best[0].Seconds;
    state.counters["jobs2_s"] = best[1].Seconds;
    state.counters["speedup"] = speedup;
    state.counters["jobs1_peak_MB"] = best[0].PeakMB;
    state.counters["jobs2_peak_MB"] = best[1].PeakMB;
    state.counters["files_per_s_jobs2"] = Textures / best[1].Seconds;
    // Other work on the machine takes the cores from both runs alike: the
    // load says how far the speed-up can be trusted.
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        state.counters["load_avg"] = load[0];
    if (AvailableProcessors() >= 2 && speedup < 1.6) {
        char text[160];
        std::snprintf(text, sizeof text, "two jobs only %.2f times as fast as one (%.2f s, %.2f s; load %.1f)", speedup,
                      best[0].Seconds, best[1].Seconds, load[0]);
        state.SkipWithError(text);
    }
}
BENCHMARK(CheckFolder)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void CheckMemory(benchmark::State &state)
{
    constexpr int Large = 4096;
    std::error_code error;
    const std::string root = (std::filesystem::temp_directory_path() /
                              ("tt-bench-check-memory-" + std::to_string(getpid())))
                                 .string();
    const std::string few = root + "/few", many = root + "/many";
    std::filesystem::create_directories(few, error);
    std::filesystem::create_directories(many, error);
    bool written = WriteTexture(many + "/t0.png", 0, Large);
    for (int i = 1; written && i < 9; ++i)
        std::filesystem::copy_file(many + "/t0.png", many + "/t" + std::to_string(i) + ".png", error), written = !error;
    for (int i = 0; written && i < 3; ++i)
        std::filesystem::copy_file(many + "/t0.png", few + "/t" + std::to_string(i) + ".png", error), written = !error;
    if (!written) {
        state.SkipWithError("cannot write the textures");
        std::filesystem::remove_all(root, error);
        return;
    }
    TChildRun runs[2];
    for (auto _ : state)
        for (int i = 0; i < 2; ++i)
            runs[i] = RunProgram({TT_TESSELLON, "--check", "--jobs", "2", i ? many : few});
    std::filesystem::remove_all(root, error);
    for (const TChildRun &run : runs)
        if (run.Status != 0 && run.Status != 1) {
            state.SkipWithError(("tessellon --check ended with status " + std::to_string(run.Status)).c_str());
            return;
        }
    state.counters["texture_MB"] = double(Large) * Large * 3 / (1 << 20);
    state.counters["peak_MB_3_files"] = runs[0].PeakMB;
    state.counters["peak_MB_9_files"] = runs[1].PeakMB;
    if (runs[1].PeakMB > runs[0].PeakMB * 1.25) {
        char text[160];
        std::snprintf(text, sizeof text, "memory grows with the folder: %.0f MB for 3 files, %.0f MB for 9",
                      runs[0].PeakMB, runs[1].PeakMB);
        state.SkipWithError(text);
    }
}
BENCHMARK(CheckMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
