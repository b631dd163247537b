// Seam measurement: row and column boundary sums, sampled difference histograms for the typical
// difference, percentile references, and the banded meter that reaches the same figures.
#include "image/SeamScore.h"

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

// What a texture is measured on, and which pixels the per-pair histograms
// sample.
struct TShape {
    uint64_t Width = 0;
    uint64_t Height = 0;
    uint32_t Channels = 0;
    uint64_t Stride = 1; // histogram sampling: every Stride-th pixel, row-major

    uint64_t RowBytes() const { return Width * Channels; }
};

bool Measurable(uint32_t width, uint32_t height, uint32_t channels)
{
    return width != 0 && height != 0 && (channels == 3 || channels == 4);
}

TShape MakeShape(uint32_t width, uint32_t height, uint32_t channels)
{
    TShape shape{width, height, channels, 1};
    shape.Stride = std::max<uint64_t>(1, shape.Width * shape.Height / HistogramSamples);
    // An odd stride walks through every column phase on power-of-two widths,
    // so a pattern repeating along x cannot hide from the sample.
    if (shape.Stride > 1)
        shape.Stride |= 1;
    return shape;
}

// Sum of the differences between two rows, all channels.
uint64_t RowDifference(const uint8_t *a, const uint8_t *b, uint64_t bytes)
{
    uint64_t total = 0;
    for (uint64_t begin = 0; begin < bytes; begin += SumBytes) {
        // An int sum over bytes is the shape compilers map onto a sum of
        // absolute differences instruction.
        const uint64_t end = std::min(bytes, begin + SumBytes);
        int sum = 0;
        for (uint64_t i = begin; i < end; ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
        total += uint64_t(sum);
    }
    return total;
}

// The sums a run of consecutive rows contributes. Runs over disjoint rows
// merge into the tally of the whole texture, whatever the split.
class TRowTally {
public:
    explicit TRowTally(const TShape &shape)
        : Shape(shape), Across(size_t(shape.Width - 1), 0), Bytes(size_t((shape.Width - 1) * shape.Channels), 0)
    {
    }

    // Takes rows [first, first + count) from `rows`, with `above` row
    // first - 1 (null when first is 0): writes each row's x wrap pair into
    // acrossEdge[y] and the boundary between rows y - 1 and y into
    // down[y - 1].
    void Add(const uint8_t *above, const uint8_t *rows, uint64_t first, uint64_t count, uint64_t *down,
             uint16_t *acrossEdge)
    {
        const uint64_t ch = Shape.Channels, rowBytes = Shape.RowBytes();
        const uint64_t interiorBytes = (Shape.Width - 1) * ch;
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

            // A plain loop over bytes: the compiler turns it into vector code.
            uint16_t *acc = Bytes.data();
            for (uint64_t b = 0; b < interiorBytes; ++b)
                acc[b] = uint16_t(acc[b] + uint16_t(std::abs(int(row[b + ch]) - int(row[b]))));
            acrossEdge[y] = uint16_t(PixelDifference(row + interiorBytes, row, Shape.Channels));
            // The sampled pixels of a row: index y * Width + x divisible by
            // Stride. Each pairs with its right neighbour and, once the row
            // below has arrived, with the pixel below.
            for (uint64_t x = FirstSample(y); x + 1 < Shape.Width; x += Shape.Stride) {
                const uint8_t *p = row + x * ch;
                ++AcrossPairs[PixelDifference(p, p + ch, Shape.Channels)];
                ++AcrossSamples;
            }
            if (up) {
                down[y - 1] = RowDifference(up, row, rowBytes);
                for (uint64_t x = FirstSample(y - 1); x < Shape.Width; x += Shape.Stride) {
                    ++DownPairs[PixelDifference(up + x * ch, row + x * ch, Shape.Channels)];
                    ++DownSamples;
                }
            }
            if (++RowsInChunk == ChunkRows)
                Fold();
        }
    }

    // Moves the narrow per-byte sums into the per-boundary ones.
    void Fold()
    {
        const uint64_t ch = Shape.Channels;
        for (uint64_t x = 0; x + 1 < Shape.Width; ++x) {
            uint64_t sum = 0;
            for (uint64_t c = 0; c < ch; ++c)
                sum += Bytes[size_t(x * ch + c)];
            Across[size_t(x)] += sum;
        }
        std::fill(Bytes.begin(), Bytes.end(), 0);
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
    }

    // The score from every row's sums; `down` has the boundary below each
    // row but the last, whose wrap boundary is measured here from the first
    // and the last row.
    TSeamScore Conclude(std::vector<uint64_t> down, std::vector<uint16_t> acrossEdge, const uint8_t *firstRow,
                        const uint8_t *lastRow)
    {
        Fold();
        const uint64_t w = Shape.Width, h = Shape.Height, ch = Shape.Channels;
        TSeamScore result;

        // Across: interior column boundaries against the wrap one.
        uint64_t acrossWrap = 0;
        for (uint16_t d : acrossEdge)
            acrossWrap += d;
        std::vector<uint64_t> across = Across;
        result.X = Score(double(acrossWrap) / double(h), double(ValuePercentile(across)) / double(h));
        result.AcrossEdge.Difference = std::move(acrossEdge);

        // Down: interior row boundaries against the wrap one.
        const uint64_t downWrap = RowDifference(lastRow, firstRow, Shape.RowBytes());
        down.resize(size_t(h - 1));
        result.Y = Score(double(downWrap) / double(w), double(ValuePercentile(down)) / double(w));
        result.DownEdge.Difference.resize(size_t(w));
        for (uint64_t x = 0; x < w; ++x)
            result.DownEdge.Difference[size_t(x)] =
                uint16_t(PixelDifference(lastRow + x * ch, firstRow + x * ch, Shape.Channels));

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

    TShape Shape;
    // Sum over the rows of the difference across each interior column
    // boundary (Width - 1 entries).
    std::vector<uint64_t> Across;
    // The same per byte, for the rows since the last fold.
    std::vector<uint16_t> Bytes;
    uint32_t RowsInChunk = 0;
    THistogram AcrossPairs{};
    THistogram DownPairs{};
    uint64_t AcrossSamples = 0;
    uint64_t DownSamples = 0;
};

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
    const TShape shape = MakeShape(width, height, channels);
    const uint64_t rowBytes = shape.RowBytes();

    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    if (shape.Width * shape.Height < ThreadedPixels)
        threads = 1;
    threads = unsigned(std::min<uint64_t>(threads, height));

    std::vector<uint64_t> down(height);
    std::vector<uint16_t> acrossEdge(height);
    std::vector<TRowTally> tallies(threads, TRowTally(shape));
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

struct CSeamMeter::TState {
    TShape Shape;
    TRowTally Tally;
    uint64_t Next = 0; // rows taken
    std::vector<uint64_t> Down;
    std::vector<uint16_t> AcrossEdge;
    std::vector<uint8_t> FirstRow;
    std::vector<uint8_t> LastRow; // the latest row taken

    explicit TState(const TShape &shape)
        : Shape(shape), Tally(shape), Down(size_t(shape.Height)), AcrossEdge(size_t(shape.Height)),
          FirstRow(size_t(shape.RowBytes())), LastRow(size_t(shape.RowBytes()))
    {
    }
};

CSeamMeter::CSeamMeter(uint32_t width, uint32_t height, uint32_t channels)
{
    if (Measurable(width, height, channels))
        State = std::make_unique<TState>(MakeShape(width, height, channels));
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
    s.Tally.Add(s.Next ? s.LastRow.data() : nullptr, rows, s.Next, taken, s.Down.data(), s.AcrossEdge.data());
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
    return s.Tally.Conclude(s.Down, s.AcrossEdge, s.FirstRow.data(), s.LastRow.data());
}

std::string FormatSeamScore(double score, int decimals)
{
    // to_chars ignores the locale: a report reads "1.50" in every language.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, score, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}
