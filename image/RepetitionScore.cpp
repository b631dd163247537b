// The repetition score: a box-reduced luminance level, its wrapped low-pass windows, and how far
// the farthest window lies from the median in robust spreads.
#include "image/RepetitionScore.h"

#include <algorithm>
#include <cmath>

namespace {

// Reduces a texture to a small luminance level held as whole-number sums, then scores how far its
// most deviant low-pass window lies from the median. The meter's constructor fixes the reduced
// size and the column borders, AddRows adds source rows to the sums and counts, and Finish turns
// those into means, blurs them with WrappedBoxMean and takes Median twice, for the centre and for
// the spread. FRows ties the calls together: rows must come top first, and Finish gives the
// default result until FHeight of them are in.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const size_t middle = values.size() / 2;
    // Reorders only the by-value copy, so callers keep their texel order. An even count gives the
    // upper middle: index 2 of 4.
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
    return values[middle];
}

// Mean of `level` (w x h) over a window of cw x ch texels at every texel,
// wrapped; separable, a row pass then a column pass.
std::vector<double> WrappedBoxMean(const std::vector<double> &level, uint32_t w, uint32_t h, uint32_t cw, uint32_t ch)
{
    std::vector<double> rows(level.size()), out(level.size());
    // An even window reaches one texel further back than forward: 8 covers x - 4 to x + 3.
    const int64_t x0 = -int64_t(cw / 2), y0 = -int64_t(ch / 2);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            double sum = 0.0;
            // The remainder of a negative index is negative, hence the second wrap: -4 in a width
            // of 64 becomes 60.
            for (int64_t k = 0; k < int64_t(cw); ++k)
                sum += level[size_t(y) * w + size_t(((int64_t(x) + x0 + k) % w + w) % w)];
            rows[size_t(y) * w + x] = sum / cw;
        }
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            double sum = 0.0;
            for (int64_t k = 0; k < int64_t(ch); ++k)
                sum += rows[size_t(((int64_t(y) + y0 + k) % h + h) % h) * w + x];
            out[size_t(y) * w + x] = sum / ch;
        }
    return out;
}

} // namespace

CRepetitionMeter::CRepetitionMeter(uint32_t Width, uint32_t Height, TPixelFormat Format)
    : FWidth(Width), FHeight(Height), FFormat(Format)
{
    if (Width == 0 || Height == 0)
        return;
    // The reduced level keeps the texture's shape: its larger side
    // RepetitionReduced (or the texture's own, when smaller).
    const uint32_t larger = std::max(Width, Height);
    // Rounded up so the larger side never exceeds the limit: 100 gives factor 2 and 50 texels.
    const uint32_t factor = larger > RepetitionReduced ? (larger + RepetitionReduced - 1) / RepetitionReduced : 1;
    // A thin side could divide to 0: 1000 x 4 has factor 16 and becomes 62 x 1.
    FReducedWidth = std::max(1u, Width / factor);
    FReducedHeight = std::max(1u, Height / factor);
    FSums.assign(size_t(FReducedWidth) * FReducedHeight, 0);
    FCounts.assign(FSums.size(), 0);
    // Width doubles as the "not set yet" mark and as the last column's true end.
    FColumnEnds.assign(FReducedWidth, Width);
    for (uint32_t x = 0; x < Width; ++x) {
        const size_t rx = std::min<size_t>(uint64_t(x) * FReducedWidth / Width, FReducedWidth - 1);
        // Only the first x of a reduced column closes the one before. Width 130 reduces to 43, and
        // the first ends are 4 and 7.
        if (rx > 0 && FColumnEnds[rx - 1] == Width)
            FColumnEnds[rx - 1] = x;
    }
    if (Format.Sample != stUnorm8)
        FRow8.resize(size_t(Width) * Format.Channels());
}

void CRepetitionMeter::AddRows(const uint8_t *Rows, uint32_t Count)
{
    if (!Rows || FSums.empty())
        return;
    const size_t channels = FFormat.Channels(), rowBytes = size_t(FWidth) * FFormat.BytesPerPixel();
    // FRows carries over between calls, so a band may end inside a reduced row.
    for (uint32_t i = 0; i < Count && FRows < FHeight; ++i, ++FRows) {
        const uint8_t *row = Rows + rowBytes * i;
        if (FFormat.Sample != stUnorm8) {
            PixelsTo8(row, FFormat, FWidth, FRow8.data());
            row = FRow8.data();
        }
        const size_t ry = std::min<size_t>(uint64_t(FRows) * FReducedHeight / FHeight, FReducedHeight - 1);
        uint64_t *sums = FSums.data() + ry * FReducedWidth;
        uint32_t *counts = FCounts.data() + ry * FReducedWidth;
        uint32_t x = 0;
        for (uint32_t rx = 0; rx < FReducedWidth; ++rx) {
            // Whole units, so that the sums are exact and cost no floating
            // point a pixel.
            uint64_t sum = 0;
            const uint32_t end = FColumnEnds[rx];
            // x runs on from one reduced column to the next. The weights add up to 10000, so a
            // white pixel adds 2550000.
            for (const uint8_t *p = row + size_t(x) * channels; x < end; ++x, p += channels)
                sum += 2126u * p[0] + 7152u * p[1] + 722u * p[2];
            sums[rx] += sum;
            counts[rx] += end - (rx ? FColumnEnds[rx - 1] : 0);
        }
    }
}

TRepetition CRepetitionMeter::Finish() const
{
    TRepetition result;
    if (FSums.empty() || FRows < FHeight)
        return result;
    const uint32_t w = FReducedWidth, h = FReducedHeight;
    std::vector<double> level(FSums.size());
    // Dividing by 255 x 10000 and the count brings white back to 1.0.
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = FCounts[i] ? double(FSums[i]) / (255.0 * 10000.0) / FCounts[i] : 0.0;
    const uint32_t cw = std::max(1u, w / 8), ch = std::max(1u, h / 8);
    const std::vector<double> low = WrappedBoxMean(level, w, h, cw, ch);

    double detail = 0.0;
    for (size_t i = 0; i < level.size(); ++i)
        detail += (level[i] - low[i]) * (level[i] - low[i]);
    detail = std::sqrt(detail / double(level.size()));
    const double median = Median(low);
    std::vector<double> deviations(low.size());
    for (size_t i = 0; i < low.size(); ++i)
        deviations[i] = std::fabs(low[i] - median);
    // The last term keeps the divisor above zero for a flat texture. With an 8 x 8 window, detail
    // counts for an eighth.
    const double spread = std::max({1.4826 * Median(deviations), detail / std::sqrt(double(cw) * ch), 1.0 / 510.0});

    double largest = 0.0;
    result.Width = w;
    result.Height = h;
    result.Heat.resize(low.size());
    for (size_t i = 0; i < low.size(); ++i) {
        const double z = deviations[i] / spread;
        largest = std::max(largest, z);
        // Clamping first keeps the value within a byte: z = 6 gives 0.5 and is stored as 128.
        result.Heat[i] = uint8_t(std::lround(std::clamp((z - 3.0) / 6.0, 0.0, 1.0) * 255.0));
    }
    result.Score = std::max(1.0, largest / 3.0);
    return result;
}

// Null Pixels add no rows, so Finish returns the default result.
TRepetition MeasureRepetition(const uint8_t *Pixels, uint32_t Width, uint32_t Height, TPixelFormat Format)
{
    CRepetitionMeter meter(Width, Height, Format);
    meter.AddRows(Pixels, Height);
    return meter.Finish();
}
