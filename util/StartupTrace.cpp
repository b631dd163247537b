// Start-up stage stamps: one line a stage, each stage once, written at once so a reader polling the
// file sees it while the program runs.
#include "util/StartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace {

struct TTrace {
    std::mutex Lock;
    std::FILE *File = nullptr;
    std::set<std::string> Marked;

    TTrace()
    {
        if (const char *path = std::getenv("TT_STARTUP_TRACE"); path && *path)
            File = std::fopen(path, "a");
    }
    // Left open to the end: stages may be marked up to the last moment.
};

TTrace &Trace()
{
    static TTrace *trace = new TTrace;
    return *trace;
}

} // namespace

void MarkStartupStage(const char *Stage)
{
    TTrace &trace = Trace();
    if (!trace.File)
        return;
    timespec now{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const std::lock_guard<std::mutex> lock(trace.Lock);
    if (!trace.Marked.insert(Stage).second)
        return;
    std::fprintf(trace.File, "%s %.6f %.6f\n", Stage, double(now.tv_sec) + double(now.tv_nsec) * 1e-9,
                 double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9);
    std::fflush(trace.File);
}
