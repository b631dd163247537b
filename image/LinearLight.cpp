// The sRGB transfer curve through tables, and the linear-light halving step of 8-bit colour.
#include "image/LinearLight.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>

#include "image/Mipmaps.h"

namespace {

std::atomic<bool> Filtering{false};

double Decode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double Encode(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055; }

const std::array<float, 256> &DecodeTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = float(Decode(v / 255.0));
        return t;
    }();
    return table;
}

// Linear light in steps of 1/65535: near black, where the curve is
// steepest, a step is a twentieth of an 8-bit level, so every value decoded
// and encoded again comes back as itself.
constexpr int EncodeSteps = 65535;

// The halving step's tables: each 8-bit value's light in whole steps, and
// the nearest 8-bit value of every step. Sums of steps are exact and a mean
// rounds once, so the step costs a few loads and adds a sample rather than
// floating-point rounding and clamping; the result is the nearest 8-bit
// value of the mean light to within a step.
struct TLightTables {
    uint16_t Light[256];
    uint8_t Encoded[EncodeSteps + 1];

    TLightTables()
    {
        for (int v = 0; v < 256; ++v)
            Light[v] = uint16_t(std::lround(Decode(v / 255.0) * EncodeSteps));
        for (int i = 0; i <= EncodeSteps; ++i)
            Encoded[i] = uint8_t(std::lround(std::clamp(Encode(double(i) / EncodeSteps), 0.0, 1.0) * 255.0));
    }
};

const TLightTables &Tables()
{
    static const TLightTables tables;
    return tables;
}

// Below this many bytes of output a second thread costs more than it saves.
constexpr size_t ThreadedBytes = size_t(1) << 20;

// Rows firstRow .. endRow - 1 of the level below (pixels, for a single row
// or column) of Channels-byte pixels; colour channels as light, alpha as it
// is.
template <size_t Channels>
void HalveRows(const uint8_t *source, uint32_t width, uint32_t height, uint8_t *target, uint32_t firstRow,
               uint32_t endRow)
{
    const TLightTables &t = Tables();
    const uint16_t *light = t.Light;
    const uint8_t *encoded = t.Encoded;
    const uint32_t w = std::max(1u, width / 2);
    const size_t rowBytes = size_t(width) * Channels, outRowBytes = size_t(w) * Channels;
    if (width > 1 && height > 1) {
        for (uint32_t y = firstRow; y < endRow; ++y) {
            const uint8_t *top = source + size_t(2 * y) * rowBytes, *bottom = top + rowBytes;
            uint8_t *out = target + size_t(y) * outRowBytes;
            for (uint32_t x = 0; x < w; ++x, top += 2 * Channels, bottom += 2 * Channels, out += Channels) {
                for (size_t k = 0; k < 3; ++k)
                    out[k] = encoded[(uint32_t(light[top[k]]) + light[top[k + Channels]] + light[bottom[k]] +
                                      light[bottom[k + Channels]] + 2) >>
                                     2];
                if constexpr (Channels == 4)
                    out[3] = uint8_t((top[3] + top[3 + Channels] + bottom[3] + bottom[3 + Channels] + 2) >> 2);
            }
        }
        return;
    }
    const size_t step = width > 1 ? Channels : rowBytes;
    for (uint32_t i = firstRow; i < endRow; ++i) {
        const uint8_t *in = source + size_t(2 * i) * step;
        uint8_t *out = target + size_t(i) * Channels;
        for (size_t k = 0; k < 3; ++k)
            out[k] = encoded[(uint32_t(light[in[k]]) + light[in[k + step]] + 1) >> 1];
        if constexpr (Channels == 4)
            out[3] = uint8_t((in[3] + in[3 + step]) >> 1);
    }
}

} // namespace

bool SrgbFiltering() { return Filtering.load(std::memory_order_relaxed); }

void SetSrgbFiltering(bool On) { Filtering.store(On, std::memory_order_relaxed); }

float SrgbToLinear(uint8_t Value) { return DecodeTable()[Value]; }

uint8_t LinearToSrgb8(float Linear)
{
    return Tables().Encoded[size_t(std::lround(std::clamp(Linear, 0.0f, 1.0f) * EncodeSteps))];
}

void HalveImageLinearLight(const uint8_t *Source, uint32_t Width, uint32_t Height, TPixelFormat Format,
                           uint8_t *Target)
{
    if (Format.Sample != stUnorm8 || (Width <= 1 && Height <= 1)) {
        HalveImage(Source, Width, Height, Format, Target);
        return;
    }
    const auto halve = Format.Channels() == 4 ? HalveRows<4> : HalveRows<3>;
    const size_t channels = Format.Channels();
    const uint32_t w = std::max(1u, Width / 2), h = std::max(1u, Height / 2);
    const uint32_t rows = (Width > 1 && Height > 1) ? h : std::max(w, h);
    if (size_t(w) * h * channels < ThreadedBytes || rows < 2) {
        halve(Source, Width, Height, Target, 0, rows);
        return;
    }
    const uint32_t middle = rows / 2;
    std::thread other(halve, Source, Width, Height, Target, middle, rows);
    halve(Source, Width, Height, Target, 0, middle);
    other.join();
}
