#include "texture/SeamScore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace {

// Keeps a flat texture at exactly 1 and a wrap edge over a perfectly smooth
// interior finite, while being far below one level of difference.
constexpr double Epsilon = 1.0 / 64.0;

// The share of interior boundaries (and of interior pixel pairs) allowed to
// be stronger than the reference: enough to pass over a few stray lines,
// few enough that a regular pattern's own edges count.
constexpr double Percentile = 0.99;

constexpr size_t MaxChannels = 4;
constexpr size_t Bins = 255 * MaxChannels + 1;
using THistogram = std::array<uint64_t, Bins>;

// Pixel pairs that go into the per-pair histograms: all of them for small
// textures, an evenly spread sample of about this many for large ones.
constexpr uint64_t HistogramSamples = uint64_t(1) << 19;

// Rows summed into 16-bit accumulators before they are folded into 64-bit
// ones: 255 x 257 is 65535. Narrow accumulators keep the per-row pass
// cheap in memory traffic.
constexpr uint32_t ChunkRows = 257;

// Bytes summed into an int at a time: 255 x this stays far below 2^31.
constexpr uint64_t SumBytes = uint64_t(1) << 16;

// Textures below this many pixels are measured on the calling thread.
constexpr uint64_t ThreadedPixels = uint64_t(1) << 20;

inline uint32_t PixelDifference(const uint8_t *a, const uint8_t *b, uint32_t channels)
{
    uint32_t d = 0;
    for (uint32_t c = 0; c < channels; ++c)
        d += uint32_t(std::abs(int(a[c]) - int(b[c])));
    return d;
}

// Nearest-rank percentile of a histogram of `total` entries.
uint16_t HistogramPercentile(const THistogram &histogram, uint64_t total)
{
    if (total == 0)
        return 0;
    const auto rank = uint64_t(std::ceil(Percentile * double(total)));
    uint64_t seen = 0;
    for (size_t bin = 0; bin < histogram.size(); ++bin) {
        seen += histogram[bin];
        if (seen >= rank)
            return uint16_t(bin);
    }
    return uint16_t(histogram.size() - 1);
}

// Nearest-rank percentile of the values (reordered).
uint64_t ValuePercentile(std::vector<uint64_t> &values)
{
    if (values.empty())
        return 0;
    const auto rank = size_t(std::ceil(Percentile * double(values.size())));
    const auto nth = values.begin() + std::ptrdiff_t(std::max<size_t>(rank, 1) - 1);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

double Score(double wrap, double reference)
{
    return (wrap + Epsilon) / (reference + Epsilon);
}

struct TImage {
    const uint8_t *Pixels;
    uint64_t Width;
    uint64_t Height;
    uint32_t Channels;
    uint64_t Stride; // histogram sampling: every Stride-th pixel, row-major
};

// What one band of rows contributes.
struct TBand {
    // Sum over the band's rows of the difference across each interior
    // column boundary (Width - 1 entries).
    std::vector<uint64_t> Across;
    THistogram AcrossPairs{};
    THistogram DownPairs{};
    uint64_t AcrossSamples = 0;
    uint64_t DownSamples = 0;
};

// Measures rows [first, last): column boundaries, the row boundaries below
// each row (the last row's wraps to row 0) into down[y], and each row's
// x wrap pair into acrossEdge[y].
void MeasureBand(const TImage &image, uint64_t first, uint64_t last, TBand &band, uint64_t *down,
                 uint16_t *acrossEdge)
{
    const uint64_t w = image.Width, ch = image.Channels;
    const uint64_t rowBytes = w * ch;
    const uint64_t interiorBytes = (w - 1) * ch;
    band.Across.assign(size_t(w - 1), 0);
    std::vector<uint16_t> bytes(size_t(interiorBytes), 0);
    uint32_t rowsInChunk = 0;

    auto fold = [&] {
        for (uint64_t x = 0; x + 1 < w; ++x) {
            uint64_t sum = 0;
            for (uint64_t c = 0; c < ch; ++c)
                sum += bytes[size_t(x * ch + c)];
            band.Across[size_t(x)] += sum;
        }
        std::fill(bytes.begin(), bytes.end(), 0);
        rowsInChunk = 0;
    };

    for (uint64_t y = first; y < last; ++y) {
        const uint8_t *row = image.Pixels + y * rowBytes;
        const uint8_t *next = image.Pixels + ((y + 1) % image.Height) * rowBytes;

        // Plain loops over bytes: the compiler turns both into vector code.
        uint16_t *acc = bytes.data();
        for (uint64_t i = 0; i < interiorBytes; ++i)
            acc[i] = uint16_t(acc[i] + uint16_t(std::abs(int(row[i + ch]) - int(row[i]))));
        uint64_t rowSum = 0;
        for (uint64_t begin = 0; begin < rowBytes; begin += SumBytes) {
            // An int sum over bytes is the shape compilers map onto a sum
            // of absolute differences instruction.
            const uint64_t end = std::min(rowBytes, begin + SumBytes);
            int sum = 0;
            for (uint64_t i = begin; i < end; ++i)
                sum += std::abs(int(next[i]) - int(row[i]));
            rowSum += uint64_t(sum);
        }
        down[y] = rowSum;
        acrossEdge[y] = uint16_t(PixelDifference(row + interiorBytes, row, image.Channels));

        // The sampled pixels of this row: index y * w + x divisible by Stride.
        const uint64_t start = y * w;
        for (uint64_t x = (image.Stride - start % image.Stride) % image.Stride; x < w; x += image.Stride) {
            const uint8_t *p = row + x * ch;
            if (x + 1 < w) {
                ++band.AcrossPairs[PixelDifference(p, p + ch, image.Channels)];
                ++band.AcrossSamples;
            }
            if (y + 1 < image.Height) {
                ++band.DownPairs[PixelDifference(p, next + x * ch, image.Channels)];
                ++band.DownSamples;
            }
        }

        if (++rowsInChunk == ChunkRows)
            fold();
    }
    fold();
}

} // namespace

float TSeamEdge::Excess(size_t i) const
{
    if (i >= Difference.size() || Difference[i] <= Typical || FullScale <= Typical)
        return 0.0f;
    return float(Difference[i] - Typical) / float(FullScale - Typical);
}

TSeamScore MeasureSeams(const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t channels,
                        unsigned threads)
{
    TSeamScore result;
    if (!pixels || width == 0 || height == 0 || (channels != 3 && channels != 4))
        return result;

    const uint64_t pixelCount = uint64_t(width) * height;
    uint64_t stride = std::max<uint64_t>(1, pixelCount / HistogramSamples);
    // An odd stride walks through every column phase on power-of-two widths,
    // so a pattern repeating along x cannot hide from the sample.
    if (stride > 1)
        stride |= 1;
    const TImage image{pixels, width, height, channels, stride};

    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    if (pixelCount < ThreadedPixels)
        threads = 1;
    threads = unsigned(std::min<uint64_t>(threads, height));

    std::vector<uint64_t> down(height);
    result.AcrossEdge.Difference.resize(height);
    std::vector<TBand> bands(threads);
    {
        auto band = [&](unsigned t) {
            const uint64_t first = height * uint64_t(t) / threads;
            const uint64_t last = height * uint64_t(t + 1) / threads;
            MeasureBand(image, first, last, bands[t], down.data(), result.AcrossEdge.Difference.data());
        };
        // The last band runs here, and so does any band no thread could be
        // started for: the result never depends on how many threads ran.
        std::vector<std::thread> workers;
        unsigned t = 0;
        for (; t + 1 < threads; ++t) {
            try {
                workers.emplace_back(band, t);
            } catch (const std::system_error &) {
                break;
            }
        }
        for (; t < threads; ++t)
            band(t);
        for (auto &worker : workers)
            worker.join();
    }

    // Across: interior column boundaries against the wrap one.
    std::vector<uint64_t> across(width - 1, 0);
    THistogram acrossPairs{}, downPairs{};
    uint64_t acrossSamples = 0, downSamples = 0;
    for (const TBand &band : bands) {
        for (size_t x = 0; x < across.size(); ++x)
            across[x] += band.Across[x];
        for (size_t bin = 0; bin < Bins; ++bin) {
            acrossPairs[bin] += band.AcrossPairs[bin];
            downPairs[bin] += band.DownPairs[bin];
        }
        acrossSamples += band.AcrossSamples;
        downSamples += band.DownSamples;
    }
    uint64_t acrossWrap = 0;
    for (uint16_t d : result.AcrossEdge.Difference)
        acrossWrap += d;
    result.X = Score(double(acrossWrap) / height, double(ValuePercentile(across)) / height);

    // Down: interior row boundaries against the wrap one.
    const uint64_t downWrap = down.back();
    down.pop_back();
    result.Y = Score(double(downWrap) / width, double(ValuePercentile(down)) / width);

    const uint64_t rowBytes = uint64_t(width) * channels;
    const uint8_t *lastRow = pixels + (uint64_t(height) - 1) * rowBytes;
    result.DownEdge.Difference.resize(width);
    for (uint64_t x = 0; x < width; ++x)
        result.DownEdge.Difference[x] = uint16_t(PixelDifference(lastRow + x * channels, pixels + x * channels, channels));

    const auto fullScale = uint16_t(255 * channels);
    result.AcrossEdge.FullScale = result.DownEdge.FullScale = fullScale;
    result.AcrossEdge.Typical = HistogramPercentile(acrossPairs, acrossSamples);
    result.DownEdge.Typical = HistogramPercentile(downPairs, downSamples);
    return result;
}

std::string FormatSeamScore(double score, int decimals)
{
    // to_chars ignores the locale: a report reads "1.50" in every language.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, score, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}
