// Start to the first picture: `tessellon FILE` with a 1024 x 1024 photograph, as a user starts
// it, the stages the program stamps on its way reported one by one.
//
// Startup/1024: from the moment the program is started to its first frame
// with the file's picture (manual time), in seconds, with the stages the
// program stamps into TT_STARTUP_TRACE: window_s (the main form made: the
// toolkit up and the window built), gl_context_s (the first paint, the GL
// context current), decoded_s (every pixel of the file out of the decoder,
// on the intake's worker, which starts before the GL context is made),
// picture_s (the file read, decoded and uploaded) and first_frame_s (the
// frame with the picture handed to GL); each with the
// processor time the program had used by then on all its threads
// (<stage>_cpu_s), which a machine busy with other work does not stretch as
// it does the wall clock. The program is then ended. The goal, under 0.4 s
// to the first frame, is printed beside, and the load average.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/LoadAverage.h"
#include "support/TexturePng.h"

namespace {

constexpr double Goal = 0.4;

double Monotonic()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TStage {
    double At = 0;  // monotonic seconds
    double Cpu = 0; // the program's processor seconds then
};

std::map<std::string, TStage> ReadStages(const std::string &path)
{
    std::map<std::string, TStage> stages;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        TStage stage;
        if (fields >> name >> stage.At >> stage.Cpu)
            stages[name] = stage;
    }
    return stages;
}

// Ends a program this benchmark started: politely, then for sure.
void EndChild(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// One start of the program: the stages in seconds from the start, or an
// error.
bool StartOnce(const std::string &picture, const std::string &trace, std::map<std::string, TStage> &stages,
               std::string &error)
{
    std::remove(trace.c_str());
    const double start = Monotonic();
    const pid_t pid = fork();
    if (pid < 0) {
        error = "cannot start the program";
        return false;
    }
    if (pid == 0) {
        setenv("TT_STARTUP_TRACE", trace.c_str(), 1);
        execl(TT_TESSELLON, TT_TESSELLON, picture.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    bool shown = false;
    for (int i = 0; i < 2000 && !shown; ++i) { // up to 20 s
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stages = ReadStages(trace);
        shown = stages.count("first_frame") != 0;
        if (!shown && waitpid(pid, nullptr, WNOHANG) == pid) {
            error = "the program ended before showing the picture";
            return false;
        }
    }
    EndChild(pid);
    if (!shown) {
        error = "no frame with the picture within 20 s";
        return false;
    }
    for (auto &[name, stage] : stages)
        stage.At -= start;
    return true;
}

void BM_Startup(benchmark::State &state)
{
    const std::string picture = WritePhotoPng(int(state.range(0)));
    if (picture.empty()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    const std::string trace = "/tmp/tessellon-startup-bench-" + std::to_string(getpid()) + ".txt";
    std::map<std::string, TStage> sums;
    std::string error;
    for (auto _ : state) {
        std::map<std::string, TStage> stages;
        if (!StartOnce(picture, trace, stages, error))
            break;
        for (const auto &[name, stage] : stages) {
            sums[name].At += stage.At;
            sums[name].Cpu += stage.Cpu;
        }
        state.SetIterationTime(stages["first_frame"].At);
    }
    std::remove(picture.c_str());
    std::remove(trace.c_str());
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double n = double(state.iterations());
    for (const char *name : {"window", "gl_context", "decoded", "picture", "first_frame"}) {
        state.counters[std::string(name) + "_s"] = sums[name].At / n;
        state.counters[std::string(name) + "_cpu_s"] = sums[name].Cpu / n;
    }
    state.counters["load"] = LoadAverage();
    char label[64];
    std::snprintf(label, sizeof(label), "goal under %.1f s: %s", Goal,
                  sums["first_frame"].At / n < Goal ? "met" : "missed");
    state.SetLabel(label);
}

BENCHMARK(BM_Startup)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
