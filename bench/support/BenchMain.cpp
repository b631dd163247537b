// The benchmarks' main: brings the toolkit up around the run and fails the program when any
// benchmark could not do its work, so a broken measurement is never just printed and forgotten.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Application->Initialize();
    TErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Application->Shutdown();
    if (reporter.Errors > 0) {
        std::fprintf(stderr, "%d benchmark run(s) reported an error\n", reporter.Errors);
        return 1;
    }
    return 0;
}
