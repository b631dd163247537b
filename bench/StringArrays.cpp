// Benchmarks of the string utilities on texts of realistic shape: splitting, splitting into lines,
// appending many strings and loading a text file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/File.h"
#include "util/String.h"

using Str = TString<char>;

namespace {

// A text of `lines` lines of 40 characters, CR LF ended, with commas.
Str MakeText(int lines)
{
    std::string text;
    // Each line brings seven commas, two of them adjacent, so the input holds empty fields; 16
    // lines give 112 commas.
    for (int i = 0; i < lines; ++i)
        text += "alpha,beta,,gamma,delta,epsilon,zeta,\r\n";
    return Str(text.c_str());
}

} // namespace

static void BM_Split(benchmark::State &state)
{
    const Str text = MakeText(int(state.range(0)));
    for (auto _ : state) {
        // Built inside the loop, so making and destroying the array is part of the time; the text
        // is made before the loop and is not.
        TDynArray<Str> pieces = text.Split(',', false);
        benchmark::DoNotOptimize(pieces.Items);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.Length());
}
BENCHMARK(BM_Split)->Arg(16)->Arg(1024);

static void BM_SplitLines(benchmark::State &state)
{
    const Str text = MakeText(int(state.range(0)));
    // Outlives the passes: from the second on, SplitLines is handed the array the pass before
    // filled, unlike the fresh one in BM_Split.
    TDynArray<Str> lines;
    for (auto _ : state) {
        SplitLines(text, lines);
        benchmark::DoNotOptimize(lines.Items);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.Length());
}
BENCHMARK(BM_SplitLines)->Arg(16)->Arg(1024);

static void BM_AddStrings(benchmark::State &state)
{
    const Str item("texture-name");
    for (auto _ : state) {
        // Starts empty in each pass, so any growth on the way to the full count is timed.
        TDynArray<Str> a;
        for (int64_t i = 0; i < state.range(0); ++i)
            a.Add(item);
        benchmark::DoNotOptimize(a.Items);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AddStrings)->Arg(64)->Arg(10000);

static void BM_LoadTextFile(benchmark::State &state)
{
    // mkdtemp replaces the six X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char folder[] = "/tmp/tt-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const Str path = Str(folder) + "/text.txt";
    const std::string bytes(std::size_t(state.range(0)), 'x');
    // Written once before the loop, so the passes time the loading and not the saving.
    SaveFile(path, bytes.data(), int32_t(bytes.size()));
    for (auto _ : state) {
        Str text;
        if (!LoadTextFile(path, text))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(text.Buffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    // The file goes first, since remove deletes a directory only when it is empty.
    std::remove(path.CStr());
    std::remove(folder);
}
BENCHMARK(BM_LoadTextFile)->Arg(4096)->Arg(1 << 20);
