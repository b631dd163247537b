// The seam score of a 4096 x 4096 texture, as measured once per new texture
// off the user-interface thread. Target: at most 50 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "texture/SeamScore.h"

namespace {

constexpr uint32_t Size = 4096;

// Smoothly varying colours with noise on top, so that every difference
// histogram bin and every code path sees work.
std::vector<uint8_t> MakeTexture(uint32_t channels)
{
    std::vector<uint8_t> pixels(size_t(Size) * Size * channels);
    std::mt19937 random(1);
    size_t i = 0;
    for (uint32_t y = 0; y < Size; ++y)
        for (uint32_t x = 0; x < Size; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                pixels[i++] = uint8_t((x / 16 + y / 32 + c * 40) + (random() & 15));
    return pixels;
}

void SeamScore(benchmark::State &state)
{
    const auto channels = uint32_t(state.range(0));
    const auto threads = unsigned(state.range(1));
    const std::vector<uint8_t> pixels = MakeTexture(channels);
    for (auto _ : state) {
        TSeamScore score = MeasureSeams(pixels.data(), Size, Size, channels, threads);
        benchmark::DoNotOptimize(score.X);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

// Channels, threads (0: all the machine has, as the tool runs it).
BENCHMARK(SeamScore)
    ->ArgNames({"channels", "threads"})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
