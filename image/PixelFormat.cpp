// Half-float conversions and the narrowing of any pixel format to 8-bit channels.
#include "image/PixelFormat.h"

#include <bit>
#include <cmath>
#include <cstring>

float HalfToFloat(uint16_t Half)
{
    const uint32_t sign = uint32_t(Half & 0x8000u) << 16;
    const uint32_t exponent = (Half >> 10) & 0x1Fu, mantissa = Half & 0x3FFu;
    if (exponent == 0) {
        // Zero or subnormal: mantissa x 2^-24.
        const float value = std::ldexp(float(mantissa), -24);
        return sign ? -value : value;
    }
    const uint32_t bits = exponent == 31 ? sign | 0x7F800000u | (mantissa << 13)
                                         : sign | ((exponent + 112) << 23) | (mantissa << 13);
    return std::bit_cast<float>(bits);
}

uint16_t FloatToHalf(float Value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(Value);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude >= 0x7F800000u) // infinity, NaN (a quiet one stays NaN)
        return uint16_t(sign | 0x7C00u | (magnitude > 0x7F800000u ? 0x200u : 0u));
    if (magnitude >= 0x477FF000u) // rounds past the largest half
        return uint16_t(sign | 0x7C00u);
    if (magnitude < 0x38800000u) {
        // Below the smallest normal half: a subnormal, rounded to even.
        const float scaled = std::bit_cast<float>(magnitude) * 16777216.0f; // x 2^24
        return uint16_t(sign | uint16_t(std::nearbyint(scaled)));
    }
    // Normal: drop 13 mantissa bits, rounding to even.
    const uint32_t rounded = magnitude + 0xFFFu + ((magnitude >> 13) & 1u);
    return uint16_t(sign | ((rounded - 0x38000000u) >> 13));
}

void PixelsTo8(const uint8_t *In, TPixelFormat Format, size_t Pixels, uint8_t *Out)
{
    const size_t samples = Pixels * Format.Channels();
    switch (Format.Sample) {
    case stUnorm8:
        std::memcpy(Out, In, samples);
        return;
    case stUnorm16:
        for (size_t i = 0; i < samples; ++i) {
            uint16_t x;
            std::memcpy(&x, In + 2 * i, 2);
            Out[i] = Unorm16To8(x);
        }
        return;
    case stHalf:
        for (size_t i = 0; i < samples; ++i) {
            uint16_t x;
            std::memcpy(&x, In + 2 * i, 2);
            const float v = HalfToFloat(x);
            Out[i] = v > 0.0f ? uint8_t(std::lround(std::fmin(v, 1.0f) * 255.0f)) : 0; // NaN to 0
        }
        return;
    }
}
