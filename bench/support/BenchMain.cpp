// The benchmarks' main: brings the toolkit up around the run and fails the program when any
// benchmark could not do its work, so a broken measurement is never just printed and forgotten.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "platform/MallocTunables.h"
#include "toolkit/Application.h"

namespace {

// Shows the runs as the library would (respecting --benchmark_format) and
// counts those that ended with SkipWithError, so that a benchmark that could
// not do its work fails the program instead of being printed and forgotten.
class TErrorCountingReporter : public benchmark::BenchmarkReporter {
public:
    int Errors = 0;

    bool ReportContext(const Context &context) override { return Display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.error_occurred)
                ++Errors;
        Display->ReportRuns(runs);
    }
    void Finalize() override { Display->Finalize(); }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> Display{benchmark::CreateDefaultDisplayReporter()};
};

} // namespace

int main(int argc, char **argv)
{
    // The program starts through its launcher, which has malloc put large
    // blocks on huge pages; the benchmarks link its libraries directly and
    // so start again the same way, to measure what its users get. The
    // setting is then present, so this happens once.
    const char *given = std::getenv("GLIBC_TUNABLES");
    if (const std::optional<std::string> tunables = TunablesWithHugePages(given)) {
        const std::optional<std::string> before = given ? std::optional<std::string>(given) : std::nullopt;
        // By its own path, not /proc/self/exe, so that its threads keep its name.
        char self[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        self[length > 0 ? length : 0] = '\0';
        setenv("GLIBC_TUNABLES", tunables->c_str(), 1);
        execv(self, argv);
        std::perror("cannot start again with malloc on huge pages; measuring without");
        if (before)
            setenv("GLIBC_TUNABLES", before->c_str(), 1);
        else
            unsetenv("GLIBC_TUNABLES");
    }
    // Stated with the figures, with what sits on huge pages at the end.
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    std::fprintf(stderr, "Huge pages: kernel mode \"%s\", GLIBC_TUNABLES=%s\n", TransparentHugePageMode().c_str(),
                 tunables ? tunables : "(unset)");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Application->Initialize();
    TErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fprintf(stderr, "Huge pages: %.0f MB of this process's memory on them at the end\n", HugePageMB());
    benchmark::Shutdown();
    Application->Shutdown();
    if (reporter.Errors > 0) {
        std::fprintf(stderr, "%d benchmark run(s) reported an error\n", reporter.Errors);
        return 1;
    }
    return 0;
}
