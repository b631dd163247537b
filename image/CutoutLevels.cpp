// The cut-out thresholds: a histogram of alpha per mipmap level, and for each level the step whose
// share of texels at or above it comes nearest level 0's share at one half.
#include "image/CutoutLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace {

// Alpha as 0 .. 65535, whatever the sample type.
uint32_t Alpha16(const uint8_t *pixel, TPixelFormat format)
{
    switch (format.Sample) {
    case stUnorm8: return uint32_t(pixel[3]) * 257;
    case stUnorm16: {
        uint16_t a;
        std::memcpy(&a, pixel + 6, 2);
        return a;
    }
    case stHalf: {
        uint16_t h;
        std::memcpy(&h, pixel + 6, 2);
        const float a = HalfToFloat(h);
        // NaN counts as transparent.
        return a >= 1.0f ? 65535u : a > 0.0f ? uint32_t(std::lround(a * 65535.0f)) : 0u;
    }
    }
    return 0;
}

} // namespace

void CCoverageCounter::Add(int Level, const uint8_t *Pixels, size_t Count, TPixelFormat Format)
{
    if (!Format.HasAlpha || Level < 0 || Level >= TCutoutLevels::MaxLevels)
        return;
    if (Counts.size() <= size_t(Level))
        Counts.resize(size_t(Level) + 1, std::array<uint64_t, Bins>{});
    std::array<uint64_t, Bins> &counts = Counts[size_t(Level)];
    const size_t bpp = Format.BytesPerPixel();
    if (Format.Sample == stUnorm8 && bpp == 4) {
        AddRgba8(counts, Pixels, Count);
        return;
    }
    for (size_t i = 0; i < Count; ++i, Pixels += bpp)
        ++counts[Alpha16(Pixels, Format) >> 4];
}

// Every texel of a large picture passes here, most often opaque: runs of
// eight opaque texels are counted at once, and the rest go to four tallies
// of the 256 byte values in turn, so that a count never waits for the one
// before it to the same value; the tallies go into the steps at the end.
void CCoverageCounter::AddRgba8(std::array<uint64_t, Bins> &Steps, const uint8_t *Pixels, size_t Count)
{
    constexpr uint64_t AlphaBytes = 0xFF000000FF000000ull;
    std::array<std::array<uint64_t, 256>, 4> tally{};
    uint64_t opaque = 0;
    size_t i = 0;
    for (; i + 8 <= Count; i += 8, Pixels += 32) {
        uint64_t words[4];
        std::memcpy(words, Pixels, sizeof words);
        if ((words[0] & words[1] & words[2] & words[3] & AlphaBytes) == AlphaBytes) {
            opaque += 8;
            continue;
        }
        for (size_t k = 0; k < 8; k += 4) {
            ++tally[0][Pixels[4 * k + 3]];
            ++tally[1][Pixels[4 * k + 7]];
            ++tally[2][Pixels[4 * k + 11]];
            ++tally[3][Pixels[4 * k + 15]];
        }
    }
    for (; i < Count; ++i, Pixels += 4)
        ++tally[0][Pixels[3]];
    tally[0][255] += opaque;
    for (uint32_t value = 0; value < 256; ++value)
        Steps[(value * 257) >> 4] += tally[0][value] + tally[1][value] + tally[2][value] + tally[3][value];
}

TCutoutLevels CCoverageCounter::Levels() const
{
    TCutoutLevels levels;
    if (Counts.empty())
        return levels;
    const auto total = [](const std::array<uint64_t, Bins> &c) {
        uint64_t sum = 0;
        for (uint64_t n : c)
            sum += n;
        return sum;
    };
    // Level 0's share at one half: 32768 / 65535 rounds up to step 2048's
    // edge, so every value of one half or more lies in steps 2048 on.
    uint64_t covered = 0;
    for (int b = Bins / 2; b < Bins; ++b)
        covered += Counts[0][size_t(b)];
    const uint64_t all0 = total(Counts[0]);
    const double share = all0 ? double(covered) / double(all0) : 0.0;
    levels.Count = int(Counts.size());
    levels.Low[0] = 0.5f;
    levels.Spread[0] = 0.0f;
    for (size_t level = 1; level < Counts.size(); ++level) {
        const std::array<uint64_t, Bins> &c = Counts[level];
        const double all = double(total(c));
        // The whole alpha range: the share drawn then stays linear in the
        // alpha sampled, however many texels (and levels) the sampler
        // averages, as anisotropic filtering on a floor does. A texel of 1
        // or 0 is still drawn or not (unless Low must leave 0 to reach the
        // share): only the blurred alphas between are dithered.
        const double spread = 1.0;
        // The share drawn falls as Low rises: Low is found by halving the
        // range from where every texel is drawn to where none is.
        const auto drawn = [&](double low) {
            double sum = 0.0;
            for (int b = 0; b < Bins; ++b)
                if (c[size_t(b)])
                    sum += double(c[size_t(b)]) *
                           std::clamp(((double(b) * 16.0 + 8.0) / 65535.0 - low) / spread, 0.0, 1.0);
            return sum / all;
        };
        double lo = -spread, hi = 1.0;
        for (int i = 0; i < 40; ++i) {
            const double middle = 0.5 * (lo + hi);
            (drawn(middle) > share ? lo : hi) = middle;
        }
        levels.Low[level] = float(0.5 * (lo + hi));
        levels.Spread[level] = float(spread);
    }
    return levels;
}
