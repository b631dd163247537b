// Synthetic textures whose seam scores are known in advance, shared by the score's tests and the
// command line's seam report tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

// Synthetic textures whose seam scores are known in advance, shared by the
// score's own tests and the command line's seam report.
struct TSeamTexture {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Channels = 3;
    std::vector<uint8_t> Pixels; // rows top first, packed

    TSeamTexture(uint32_t width, uint32_t height, uint32_t channels = 3)
        : Width(width), Height(height), Channels(channels), Pixels(size_t(width) * height * channels, 0)
    {
    }
    uint8_t *At(uint32_t x, uint32_t y) { return Pixels.data() + (size_t(y) * Width + x) * Channels; }
    void SetGrey(uint32_t x, uint32_t y, double v)
    {
        const auto level = uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
        uint8_t *p = At(x, y);
        for (uint32_t c = 0; c < 3; ++c)
            p[c] = level;
        if (Channels == 4)
            p[3] = 255;
    }
};

// What a case must score: exactly `Exact` when set, else within [Min, Max].
struct TSeamBounds {
    double Min = 0.0;
    double Max = 1e30;
    bool Exact = false;
};

struct TSeamCase {
    std::string Name;
    std::function<TSeamTexture()> Make;
    TSeamBounds X;
    TSeamBounds Y;
};

namespace seam_textures {

constexpr uint32_t Size = 128;
constexpr double Pi = 3.14159265358979323846;

inline TSeamTexture Grey(const std::function<double(uint32_t, uint32_t)> &value, uint32_t width = Size,
                         uint32_t height = Size)
{
    TSeamTexture t(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            t.SetGrey(x, y, value(x, y));
    return t;
}

inline std::vector<double> Noise(uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> level(0.0, 255.0);
    std::vector<double> v(size_t(Size) * Size);
    for (double &x : v)
        x = level(random);
    return v;
}

// Box blur along both axes, three passes (close to a Gaussian), either
// wrapping around the edges or clamping at them.
inline std::vector<double> Blur(std::vector<double> v, int radius, bool wrap)
{
    const int n = int(Size);
    auto index = [&](int i) { return wrap ? ((i % n) + n) % n : std::clamp(i, 0, n - 1); };
    for (int pass = 0; pass < 3; ++pass)
        for (int axis = 0; axis < 2; ++axis) {
            std::vector<double> out(v.size());
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    double sum = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        const int sx = axis == 0 ? index(x + k) : x;
                        const int sy = axis == 1 ? index(y + k) : y;
                        sum += v[size_t(sy) * n + size_t(sx)];
                    }
                    out[size_t(y) * n + size_t(x)] = sum / (2 * radius + 1);
                }
            v = std::move(out);
        }
    return v;
}

// Stretches values to the full 0..255 range, so that blurred noise keeps
// steps of several levels instead of rounding into flat plateaus.
inline TSeamTexture FromValues(std::vector<double> v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double low = *lo, span = std::max(*hi - *lo, 1e-9);
    return Grey([&](uint32_t x, uint32_t y) { return (v[size_t(y) * Size + x] - low) * 255.0 / span; });
}

} // namespace seam_textures

inline std::vector<TSeamCase> SeamCases()
{
    using namespace seam_textures;
    const TSeamBounds seamless{0.0, 1.5};
    const TSeamBounds one{1.0, 1.0, true};
    return {
        {"sinusoids",
         [] {
             return Grey([](uint32_t x, uint32_t y) {
                 return 128 + 60 * std::sin(2 * Pi * 3 * x / Size) + 60 * std::cos(2 * Pi * 5 * y / Size);
             });
         },
         seamless, seamless},
        {"ramp_across", [] { return Grey([](uint32_t x, uint32_t) { return x * 255.0 / (Size - 1); }); },
         {10.0}, seamless},
        // A hard line inside (its two edges under 1% of the columns) must not
        // hide the seam of the ramp.
        {"ramp_with_stray_line",
         [] {
             return Grey([](uint32_t x, uint32_t) { return x == 100 ? 255.0 : x * 200.0 / 511; }, 512, 16);
         },
         {10.0}, seamless},
        {"white_noise", [] { return FromValues(Noise(7)); }, seamless, seamless},
        {"flat", [] { return Grey([](uint32_t, uint32_t) { return 90.0; }); }, one, one},
        {"checkerboard",
         [] { return Grey([](uint32_t x, uint32_t y) { return ((x / 16 + y / 16) % 2) ? 255.0 : 0.0; }); },
         seamless, seamless},
        {"smooth_noise_wrapped", [] { return FromValues(Blur(Noise(11), 3, true)); }, seamless, seamless},
        {"smooth_noise_clamped", [] { return FromValues(Blur(Noise(11), 3, false)); }, {3.0}, {3.0}},
    };
}
