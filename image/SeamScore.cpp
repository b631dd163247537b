// Seam measurement: row and column boundary sums, sampled difference histograms for the typical
// difference, percentile references, and the banded meter that reaches the same figures.
#include "image/SeamScore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <type_traits>
#include <variant>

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

// Bytes summed into an int at a time: 255 x this stays far below 2^31.
constexpr uint64_t SumBytes = uint64_t(1) << 16;

// Textures below this many pixels are measured on the calling thread.
constexpr uint64_t ThreadedPixels = uint64_t(1) << 20;

// A half-float sample as a 16-bit one for measuring: 1.0 (the display's
// white) is this many units, so values up to 16 keep 16 times the steps of
// an 8-bit display.
constexpr float HalfUnits = 4096.0f;

// What one sample type sums in: 8-bit samples as they are, 16-bit ones
// (and halves made 16-bit) at their full depth. Rows are summed into
// narrow accumulators before they are folded into 64-bit ones (255 x 257
// and 65535 x 65537 fill them exactly): narrow sums keep the per-row pass
// cheap in memory traffic.
template <class T> struct TSamples;
template <> struct TSamples<uint8_t> {
    using TNarrow = uint16_t;
    static constexpr uint32_t ChunkRows = 257;
};
template <> struct TSamples<uint16_t> {
    using TNarrow = uint32_t;
    static constexpr uint32_t ChunkRows = 65537;
};

template <class T> inline T Sample(const uint8_t *p, uint64_t i)
{
    T v;
    std::memcpy(&v, p + i * sizeof(T), sizeof(T));
    return v;
}

template <class T> inline uint32_t PixelDifference(const uint8_t *a, const uint8_t *b, uint32_t channels)
{
    uint32_t d = 0;
    for (uint32_t c = 0; c < channels; ++c)
        d += uint32_t(std::abs(int(Sample<T>(a, c)) - int(Sample<T>(b, c))));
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

// Wrap and reference in units of UnitsPerLevel to an 8-bit level.
double Score(double wrap, double reference, double unitsPerLevel)
{
    const double e = Epsilon * unitsPerLevel;
    return (wrap + e) / (reference + e);
}

// What a texture is measured on, and which pixels the per-pair histograms
// sample.
struct TShape {
    uint64_t Width = 0;
    uint64_t Height = 0;
    uint32_t Channels = 0;
    uint64_t Stride = 1; // histogram sampling: every Stride-th pixel, row-major
    size_t SampleBytes = 1;
    // Units of a sample to one level of an 8-bit display: 1, 257 for 16
    // bits, HalfUnits / 255 for halves. The heat and its typical
    // difference are kept in 8-bit levels; the scores at full depth.
    double UnitsPerLevel = 1.0;

    uint64_t RowSamples() const { return Width * Channels; }
    uint64_t RowBytes() const { return RowSamples() * SampleBytes; }
};

bool Measurable(uint32_t width, uint32_t height, uint32_t channels)
{
    return width != 0 && height != 0 && (channels == 3 || channels == 4);
}

TShape MakeShape(uint32_t width, uint32_t height, uint32_t channels, TSampleType sample = stUnorm8)
{
    TShape shape{width, height, channels, 1};
    shape.Stride = std::max<uint64_t>(1, shape.Width * shape.Height / HistogramSamples);
    // An odd stride walks through every column phase on power-of-two widths,
    // so a pattern repeating along x cannot hide from the sample.
    if (shape.Stride > 1)
        shape.Stride |= 1;
    shape.SampleBytes = sample == stUnorm8 ? 1 : 2;
    shape.UnitsPerLevel = sample == stUnorm8 ? 1.0 : sample == stUnorm16 ? 257.0 : double(HalfUnits) / 255.0;
    return shape;
}

// A difference at full depth in 8-bit levels, rounded, for the heat.
inline uint32_t InLevels(uint32_t difference, double unitsPerLevel)
{
    return unitsPerLevel == 1.0 ? difference : uint32_t(std::lround(double(difference) / unitsPerLevel));
}

// Sum of the differences between two rows, all channels.
template <class T> uint64_t RowDifference(const uint8_t *a, const uint8_t *b, uint64_t samples)
{
    uint64_t total = 0;
    for (uint64_t begin = 0; begin < samples; begin += SumBytes) {
        // An int sum over bytes is the shape compilers map onto a sum of
        // absolute differences instruction; 16-bit samples need 64 bits.
        const uint64_t end = std::min(samples, begin + SumBytes);
        std::conditional_t<sizeof(T) == 1, int, int64_t> sum = 0;
        for (uint64_t i = begin; i < end; ++i)
            sum += std::abs(int(Sample<T>(a, i)) - int(Sample<T>(b, i)));
        total += uint64_t(sum);
    }
    return total;
}

// The sums a run of consecutive rows contributes. Runs over disjoint rows
// merge into the tally of the whole texture, whatever the split.
template <class T> class TRowTally {
public:
    using TNarrow = typename TSamples<T>::TNarrow;

    explicit TRowTally(const TShape &shape)
        : Shape(shape), Across(size_t(shape.Width - 1), 0), Narrow(size_t((shape.Width - 1) * shape.Channels), 0)
    {
    }

    // Takes rows [first, first + count) from `rows`, with `above` row
    // first - 1 (null when first is 0): writes each row's x wrap pair into
    // acrossEdge[y] (in levels) and the boundary between rows y - 1 and y
    // into down[y - 1].
    void Add(const uint8_t *above, const uint8_t *rows, uint64_t first, uint64_t count, uint64_t *down,
             uint16_t *acrossEdge)
    {
        const uint64_t ch = Shape.Channels, rowBytes = Shape.RowBytes(), pixelBytes = ch * sizeof(T);
        const uint64_t interiorSamples = (Shape.Width - 1) * ch;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t y = first + i;
            const uint8_t *row = rows + i * rowBytes;
            const uint8_t *up = i == 0 ? above : row - rowBytes;
            // One row is read at a time from memory that has usually left
            // the cache; asking for the next one early keeps the loads
            // below from waiting on it.
            if (i + 1 < count)
                for (uint64_t b = 0; b < rowBytes; b += 64)
                    __builtin_prefetch(row + rowBytes + b);

            // A plain loop over samples: the compiler turns it into vector code.
            TNarrow *acc = Narrow.data();
            for (uint64_t b = 0; b < interiorSamples; ++b)
                acc[b] = TNarrow(acc[b] + TNarrow(std::abs(int(Sample<T>(row, b + ch)) - int(Sample<T>(row, b)))));
            const uint32_t wrap = PixelDifference<T>(row + interiorSamples * sizeof(T), row, Shape.Channels);
            AcrossWrap += wrap;
            acrossEdge[y] = uint16_t(InLevels(wrap, Shape.UnitsPerLevel));
            // The sampled pixels of a row: index y * Width + x divisible by
            // Stride. Each pairs with its right neighbour and, once the row
            // below has arrived, with the pixel below.
            for (uint64_t x = FirstSample(y); x + 1 < Shape.Width; x += Shape.Stride) {
                const uint8_t *p = row + x * pixelBytes;
                ++AcrossPairs[Bin(PixelDifference<T>(p, p + pixelBytes, Shape.Channels))];
                ++AcrossSamples;
            }
            if (up) {
                down[y - 1] = RowDifference<T>(up, row, Shape.RowSamples());
                for (uint64_t x = FirstSample(y - 1); x < Shape.Width; x += Shape.Stride) {
                    ++DownPairs[Bin(PixelDifference<T>(up + x * pixelBytes, row + x * pixelBytes, Shape.Channels))];
                    ++DownSamples;
                }
            }
            if (++RowsInChunk == TSamples<T>::ChunkRows)
                Fold();
        }
    }

    // Moves the narrow per-sample sums into the per-boundary ones.
    void Fold()
    {
        const uint64_t ch = Shape.Channels;
        for (uint64_t x = 0; x + 1 < Shape.Width; ++x) {
            uint64_t sum = 0;
            for (uint64_t c = 0; c < ch; ++c)
                sum += Narrow[size_t(x * ch + c)];
            Across[size_t(x)] += sum;
        }
        std::fill(Narrow.begin(), Narrow.end(), 0);
        RowsInChunk = 0;
    }

    void Merge(TRowTally &other)
    {
        other.Fold();
        for (size_t x = 0; x < Across.size(); ++x)
            Across[x] += other.Across[x];
        for (size_t bin = 0; bin < Bins; ++bin) {
            AcrossPairs[bin] += other.AcrossPairs[bin];
            DownPairs[bin] += other.DownPairs[bin];
        }
        AcrossSamples += other.AcrossSamples;
        DownSamples += other.DownSamples;
        AcrossWrap += other.AcrossWrap;
    }

    // The score from every row's sums; `down` has the boundary below each
    // row but the last, whose wrap boundary is measured here from the first
    // and the last row.
    TSeamScore Conclude(std::vector<uint64_t> down, std::vector<uint16_t> acrossEdge, const uint8_t *firstRow,
                        const uint8_t *lastRow)
    {
        Fold();
        const uint64_t w = Shape.Width, h = Shape.Height, ch = Shape.Channels;
        const uint64_t pixelBytes = ch * sizeof(T);
        TSeamScore result;

        // Across: interior column boundaries against the wrap one.
        std::vector<uint64_t> across = Across;
        result.X = Score(double(AcrossWrap) / double(h), double(ValuePercentile(across)) / double(h),
                         Shape.UnitsPerLevel);
        result.AcrossEdge.Difference = std::move(acrossEdge);

        // Down: interior row boundaries against the wrap one.
        const uint64_t downWrap = RowDifference<T>(lastRow, firstRow, Shape.RowSamples());
        down.resize(size_t(h - 1));
        result.Y =
            Score(double(downWrap) / double(w), double(ValuePercentile(down)) / double(w), Shape.UnitsPerLevel);
        result.DownEdge.Difference.resize(size_t(w));
        for (uint64_t x = 0; x < w; ++x)
            result.DownEdge.Difference[size_t(x)] = uint16_t(InLevels(
                PixelDifference<T>(lastRow + x * pixelBytes, firstRow + x * pixelBytes, Shape.Channels),
                Shape.UnitsPerLevel));

        const auto fullScale = uint16_t(255 * ch);
        result.AcrossEdge.FullScale = result.DownEdge.FullScale = fullScale;
        result.AcrossEdge.Typical = HistogramPercentile(AcrossPairs, AcrossSamples);
        result.DownEdge.Typical = HistogramPercentile(DownPairs, DownSamples);
        return result;
    }

private:
    uint64_t FirstSample(uint64_t y) const
    {
        const uint64_t start = y * Shape.Width;
        return (Shape.Stride - start % Shape.Stride) % Shape.Stride;
    }

    size_t Bin(uint32_t difference) const
    {
        return std::min<size_t>(Bins - 1, InLevels(difference, Shape.UnitsPerLevel));
    }

    TShape Shape;
    // Sum over the rows of the difference across each interior column
    // boundary (Width - 1 entries).
    std::vector<uint64_t> Across;
    // The same per sample, for the rows since the last fold.
    std::vector<TNarrow> Narrow;
    uint32_t RowsInChunk = 0;
    THistogram AcrossPairs{};
    THistogram DownPairs{};
    uint64_t AcrossSamples = 0;
    uint64_t DownSamples = 0;
    // Sum over the rows of the x wrap pair's difference, at full depth.
    uint64_t AcrossWrap = 0;
};

// Half-float samples as 16-bit ones of HalfUnits to 1.0, clipped (NaN as 0).
void HalvesToUnits(const uint8_t *in, size_t samples, uint8_t *out)
{
    for (size_t i = 0; i < samples; ++i) {
        const float v = HalfToFloat(Sample<uint16_t>(in, i)) * HalfUnits;
        const uint16_t u = v >= 65535.0f ? 65535 : v > 0.0f ? uint16_t(std::lround(v)) : 0;
        std::memcpy(out + 2 * i, &u, 2);
    }
}

template <class T>
TSeamScore MeasureWhole(const uint8_t *pixels, const TShape &shape, unsigned threads)
{
    const uint64_t rowBytes = shape.RowBytes();
    const uint32_t height = uint32_t(shape.Height);
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    if (shape.Width * shape.Height < ThreadedPixels)
        threads = 1;
    threads = unsigned(std::min<uint64_t>(threads, height));

    std::vector<uint64_t> down(height);
    std::vector<uint16_t> acrossEdge(height);
    std::vector<TRowTally<T>> tallies(threads, TRowTally<T>(shape));
    {
        auto band = [&](unsigned t) {
            const uint64_t first = height * uint64_t(t) / threads;
            const uint64_t last = height * uint64_t(t + 1) / threads;
            const uint8_t *rows = pixels + first * rowBytes;
            tallies[t].Add(first ? rows - rowBytes : nullptr, rows, first, last - first, down.data(),
                           acrossEdge.data());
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
    for (unsigned t = 1; t < threads; ++t)
        tallies[0].Merge(tallies[t]);
    return tallies[0].Conclude(std::move(down), std::move(acrossEdge), pixels,
                               pixels + (shape.Height - 1) * rowBytes);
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
    if (!pixels || !Measurable(width, height, channels))
        return {};
    return MeasureWhole<uint8_t>(pixels, MakeShape(width, height, channels), threads);
}

TSeamScore MeasureSeams(const uint8_t *pixels, uint32_t width, uint32_t height, TPixelFormat format,
                        unsigned threads)
{
    const auto channels = uint32_t(format.Channels());
    if (!pixels || !Measurable(width, height, channels))
        return {};
    if (format.Sample == stUnorm8)
        return MeasureWhole<uint8_t>(pixels, MakeShape(width, height, channels), threads);
    if (format.Sample == stUnorm16)
        return MeasureWhole<uint16_t>(pixels, MakeShape(width, height, channels, stUnorm16), threads);
    // Halves are turned into 16-bit units a band at a time on the way.
    CSeamMeter meter(width, height, format);
    const size_t rowBytes = size_t(width) * format.BytesPerPixel();
    constexpr uint32_t bandRows = 64;
    for (uint32_t y = 0; y < height; y += bandRows)
        meter.AddRows(pixels + rowBytes * y, std::min(bandRows, height - y));
    return meter.Finish();
}

struct CSeamMeter::TState {
    TShape Shape;
    TSampleType Sample;
    std::variant<TRowTally<uint8_t>, TRowTally<uint16_t>> Tally;
    uint64_t Next = 0; // rows taken
    std::vector<uint64_t> Down;
    std::vector<uint16_t> AcrossEdge;
    std::vector<uint8_t> FirstRow;
    std::vector<uint8_t> LastRow; // the latest row taken
    std::vector<uint8_t> Units;   // halves as 16-bit units

    static std::variant<TRowTally<uint8_t>, TRowTally<uint16_t>> TallyFor(const TShape &shape, TSampleType sample)
    {
        if (sample == stUnorm8)
            return TRowTally<uint8_t>(shape);
        return TRowTally<uint16_t>(shape);
    }

    TState(const TShape &shape, TSampleType sample)
        : Shape(shape), Sample(sample), Tally(TallyFor(shape, sample)), Down(size_t(shape.Height)),
          AcrossEdge(size_t(shape.Height)), FirstRow(size_t(shape.RowBytes())), LastRow(size_t(shape.RowBytes()))
    {
    }
};

CSeamMeter::CSeamMeter(uint32_t width, uint32_t height, uint32_t channels)
{
    if (Measurable(width, height, channels))
        State = std::make_unique<TState>(MakeShape(width, height, channels), stUnorm8);
}

CSeamMeter::CSeamMeter(uint32_t width, uint32_t height, TPixelFormat format)
{
    const auto channels = uint32_t(format.Channels());
    if (Measurable(width, height, channels))
        State = std::make_unique<TState>(MakeShape(width, height, channels, format.Sample), format.Sample);
}

CSeamMeter::~CSeamMeter() = default;
CSeamMeter::CSeamMeter(CSeamMeter &&) noexcept = default;
CSeamMeter &CSeamMeter::operator=(CSeamMeter &&) noexcept = default;

void CSeamMeter::AddRows(const uint8_t *rows, uint32_t count)
{
    if (!State || !rows)
        return;
    TState &s = *State;
    const uint64_t taken = std::min<uint64_t>(count, s.Shape.Height - s.Next);
    if (taken == 0)
        return;
    const uint64_t rowBytes = s.Shape.RowBytes();
    if (s.Sample == stHalf) {
        s.Units.resize(size_t(taken * rowBytes));
        HalvesToUnits(rows, size_t(taken * s.Shape.RowSamples()), s.Units.data());
        rows = s.Units.data();
    }
    std::visit(
        [&](auto &tally) {
            tally.Add(s.Next ? s.LastRow.data() : nullptr, rows, s.Next, taken, s.Down.data(), s.AcrossEdge.data());
        },
        s.Tally);
    if (s.Next == 0)
        std::copy_n(rows, rowBytes, s.FirstRow.begin());
    std::copy_n(rows + (taken - 1) * rowBytes, rowBytes, s.LastRow.begin());
    s.Next += taken;
}

uint32_t CSeamMeter::RowsAdded() const
{
    return State ? uint32_t(State->Next) : 0;
}

TSeamScore CSeamMeter::Finish()
{
    if (!State || State->Next < State->Shape.Height)
        return {};
    TState &s = *State;
    return std::visit(
        [&](auto &tally) {
            return tally.Conclude(s.Down, s.AcrossEdge, s.FirstRow.data(), s.LastRow.data());
        },
        s.Tally);
}

std::string FormatSeamScore(double score, int decimals)
{
    // to_chars ignores the locale: a report reads "1.50" in every language.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, score, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}
