// Halving an image to the next mipmap level as GLU does, for 8-bit, 16-bit and half-float samples,
// split over two threads for large levels.
#include "image/Mipmaps.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Below this many bytes of output a second thread costs more than it saves.
constexpr size_t ThreadedBytes = size_t(1) << 20;

// The arithmetic of one sample type: the mean of four (rounded) and of two
// (truncated, as GLU does along a single row or column).
struct TUnorm8 {
    using T = uint8_t;
    static T Four(T a, T b, T c, T d) { return T((a + b + c + d + 2) >> 2); }
    static T Two(T a, T b) { return T((a + b) >> 1); }
};

struct TUnorm16 {
    using T = uint16_t;
    static T Four(T a, T b, T c, T d) { return T((uint32_t(a) + b + c + d + 2) >> 2); }
    static T Two(T a, T b) { return T((uint32_t(a) + b) >> 1); }
};

struct THalf {
    using T = uint16_t;
    static T Four(T a, T b, T c, T d)
    {
        return FloatToHalf(0.25f * (HalfToFloat(a) + HalfToFloat(b) + HalfToFloat(c) + HalfToFloat(d)));
    }
    static T Two(T a, T b) { return FloatToHalf(0.5f * (HalfToFloat(a) + HalfToFloat(b))); }
};

template <class S> inline typename S::T Get(const uint8_t *p)
{
    typename S::T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class S> inline void Put(uint8_t *p, typename S::T v) { std::memcpy(p, &v, sizeof v); }

// Rows firstRow .. endRow - 1 of the level below; `channels` samples a pixel.
template <class S>
void HalveRows(const uint8_t *source, uint32_t width, uint32_t height, size_t channels, uint8_t *target,
               uint32_t firstRow, uint32_t endRow)
{
    constexpr size_t z = sizeof(typename S::T);
    const size_t bpp = channels * z;
    const uint32_t w = std::max(1u, width / 2);
    const size_t rowBytes = size_t(width) * bpp, outRowBytes = size_t(w) * bpp;
    if (width > 1 && height > 1) {
        for (uint32_t y = firstRow; y < endRow; ++y) {
            const uint8_t *top = source + size_t(2 * y) * rowBytes, *bottom = top + rowBytes;
            uint8_t *out = target + size_t(y) * outRowBytes;
            for (uint32_t x = 0; x < w; ++x, top += 2 * bpp, bottom += 2 * bpp, out += bpp)
                for (size_t k = 0; k < bpp; k += z)
                    Put<S>(out + k, S::Four(Get<S>(top + k), Get<S>(top + k + bpp), Get<S>(bottom + k),
                                            Get<S>(bottom + k + bpp)));
        }
        return;
    }
    // A single row or a single column: pairs along it. GLU truncates here.
    const size_t step = width > 1 ? bpp : rowBytes;
    for (uint32_t i = firstRow; i < endRow; ++i) {
        const uint8_t *in = source + size_t(2 * i) * step;
        uint8_t *out = target + size_t(i) * bpp;
        for (size_t k = 0; k < bpp; k += z)
            Put<S>(out + k, S::Two(Get<S>(in + k), Get<S>(in + k + step)));
    }
}

template <class S>
void Halve(const uint8_t *Source, uint32_t Width, uint32_t Height, size_t Channels, uint8_t *Target)
{
    const size_t bpp = Channels * sizeof(typename S::T);
    const uint32_t w = std::max(1u, Width / 2), h = std::max(1u, Height / 2);
    // Rows of the output; a single row or column is walked as its pixels.
    const uint32_t rows = (Width > 1 && Height > 1) ? h : std::max(w, h);
    if (Width <= 1 && Height <= 1) {
        std::copy(Source, Source + bpp, Target);
        return;
    }
    if (size_t(w) * h * bpp < ThreadedBytes || rows < 2) {
        HalveRows<S>(Source, Width, Height, Channels, Target, 0, rows);
        return;
    }
    const uint32_t middle = rows / 2;
    std::thread other(HalveRows<S>, Source, Width, Height, Channels, Target, middle, rows);
    HalveRows<S>(Source, Width, Height, Channels, Target, 0, middle);
    other.join();
}

} // namespace

void HalveImage(const uint8_t *Source, uint32_t Width, uint32_t Height, size_t Bpp, uint8_t *Target)
{
    Halve<TUnorm8>(Source, Width, Height, Bpp, Target);
}

void HalveImage(const uint8_t *Source, uint32_t Width, uint32_t Height, TPixelFormat Format, uint8_t *Target)
{
    switch (Format.Sample) {
    case stUnorm8: Halve<TUnorm8>(Source, Width, Height, Format.Channels(), Target); return;
    case stUnorm16: Halve<TUnorm16>(Source, Width, Height, Format.Channels(), Target); return;
    case stHalf: Halve<THalf>(Source, Width, Height, Format.Channels(), Target); return;
    }
}
