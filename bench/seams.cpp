// The seam score of a 4096 x 4096 texture, as measured once per new texture
// off the user-interface thread. Target: at most 50 ms. The meter takes the
// same texture band by band, as a decoder hands it over, on the decoding
// thread: target about the cost of the whole-texture measure on one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "image/SeamScore.h"

namespace {

constexpr uint32_t Size = 4096;

// Smoothly varying colours with noise on top, so that every difference
// histogram bin and every code path sees work.
std::vector<uint8_t> MakeTexture(uint32_t channels, uint32_t width = Size, uint32_t height = Size)
{
    std::vector<uint8_t> pixels(size_t(width) * height * channels);
    std::mt19937 random(1);
    size_t i = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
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

void SeamMeterInBands(benchmark::State &state)
{
    const auto channels = uint32_t(state.range(0));
    const auto bandRows = uint32_t(state.range(1));
    const std::vector<uint8_t> pixels = MakeTexture(channels);
    const size_t rowBytes = size_t(Size) * channels;
    for (auto _ : state) {
        CSeamMeter meter(Size, Size, channels);
        for (uint32_t y = 0; y < Size; y += bandRows)
            meter.AddRows(pixels.data() + y * rowBytes, std::min(bandRows, Size - y));
        TSeamScore score = meter.Finish();
        benchmark::DoNotOptimize(score.X);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

BENCHMARK(SeamMeterInBands)
    ->ArgNames({"channels", "band_rows"})
    ->Args({3, 256})
    ->Args({3, 64})
    ->Args({4, 256})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 16384 x 16384 RGB paste, the largest texture taken, met band by band
// as its decoder hands it over. One band of 64 rows stands for each of the
// 256: a full-size texture is never held, and the band is as fresh in the
// cache as a just-decoded one.
void SeamMeterLargestInBands(benchmark::State &state)
{
    constexpr uint32_t Largest = 16384, BandRows = 64, Channels = 3;
    const std::vector<uint8_t> band = MakeTexture(Channels, Largest, BandRows);
    for (auto _ : state) {
        CSeamMeter meter(Largest, Largest, Channels);
        for (uint32_t y = 0; y < Largest; y += BandRows)
            meter.AddRows(band.data(), BandRows);
        TSeamScore score = meter.Finish();
        benchmark::DoNotOptimize(score.X);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Largest) * Largest * Channels);
}

BENCHMARK(SeamMeterLargestInBands)->Unit(benchmark::kMillisecond)->UseRealTime();

// Channels, threads (0: all the machine has, as the tool runs it).
BENCHMARK(SeamScore)
    ->ArgNames({"channels", "threads"})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
