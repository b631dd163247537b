// A benchmark program with one run that cannot do its work, proving that the benchmark runner
// fails on it rather than printing and forgetting it.
#include <benchmark/benchmark.h>

// A benchmark program with one run that cannot do its work, to show that
// the benchmark runner fails on it.
static void Passes(benchmark::State &state)
{
    int sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum += 1);
}
BENCHMARK(Passes)->Iterations(1000);

static void ReportsAnError(benchmark::State &state)
{
    state.SkipWithError("the resource this benchmark needs is missing");
    for (auto _ : state) {
    }
}
BENCHMARK(ReportsAnError);
