// TPixelFormat: how the texels of a picture are held (three or four channels of 8-bit, 16-bit or
// half-float samples), and the conversions every consumer of pixels shares.
#pragma once

#include <cstddef>
#include <cstdint>

// The kind of sample a channel holds: 8 or 16 bits unsigned (0 .. max is 0
// .. 1), or an IEEE half float (HDR: 1 is the display's white, above is
// brighter).
enum TSampleType : uint8_t { stUnorm8, stUnorm16, stHalf };

// Channels and sample type of a picture's texels: red, green, blue, then
// alpha when HasAlpha, packed, each sample in the machine's byte order.
struct TPixelFormat {
    bool HasAlpha = false;
    TSampleType Sample = stUnorm8;

    size_t Channels() const { return HasAlpha ? 4 : 3; }
    size_t SampleBytes() const { return Sample == stUnorm8 ? 1 : 2; }
    size_t BytesPerPixel() const { return Channels() * SampleBytes(); }
    bool operator==(const TPixelFormat &) const = default;
};

constexpr TPixelFormat Rgb8{false, stUnorm8};
constexpr TPixelFormat Rgba8{true, stUnorm8};

// A half float's value, and the nearest half to a float (rounded to even,
// out of range to infinity, NaN kept).
float HalfToFloat(uint16_t Half);
uint16_t FloatToHalf(float Value);

// 16 bits to 8, to the nearest (x / 257, never a tie).
inline uint8_t Unorm16To8(uint16_t X) { return uint8_t((uint32_t(X) * 255 + 32895) >> 16); }

// Pixels of any format to 8-bit channels, the same channels kept: halves
// are clipped to 0 .. 1 and rounded. Out holds Pixels x Channels bytes.
void PixelsTo8(const uint8_t *In, TPixelFormat Format, size_t Pixels, uint8_t *Out);
