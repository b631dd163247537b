// PNG row unfiltering with SSE2 paths for every pixel size PNG has (1 to 8 bytes) and generic loops
// for the rest, and an in-place RGBA to RGB narrowing.
#include "image/PngUnfilter.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline uint8_t Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// The generic loops, for any pixel size; also the tail of the vector loops.
void Sub(const uint8_t *in, uint8_t *out, size_t from, size_t bytes, size_t bpp)
{
    for (size_t i = from; i < bytes; ++i)
        out[i] = uint8_t(in[i] + (i >= bpp ? out[i - bpp] : 0));
}

void Average(const uint8_t *in, const uint8_t *up, uint8_t *out, size_t from, size_t bytes, size_t bpp)
{
    for (size_t i = from; i < bytes; ++i)
        out[i] = uint8_t(in[i] + ((i >= bpp ? out[i - bpp] : 0) + up[i]) / 2);
}

void PaethRow(const uint8_t *in, const uint8_t *up, uint8_t *out, size_t from, size_t bytes, size_t bpp)
{
    for (size_t i = from; i < bytes; ++i) {
        const int a = i >= bpp ? out[i - bpp] : 0;
        const int c = i >= bpp ? up[i - bpp] : 0;
        out[i] = uint8_t(in[i] + Paeth(a, up[i], c));
    }
}

#if defined(__SSE2__)
// Sub, average and Paeth depend on the pixel to the left, so the vector
// loops go a pixel at a time with the pixel's channels side by side, up to
// 8 bytes (16-bit RGBA); for pixels of 3 bytes and more that is most of
// what there is to gain. Loads and stores of a pixel go through memcpy of
// exactly Bpp bytes so that no byte past the row is touched.
// Pieces of whole machine words: a memcpy of 3 or 6 bytes into a wider
// word can go through memory, and the load after it then stalls.
template <size_t Bpp> inline __m128i Load(const uint8_t *p)
{
    if constexpr (Bpp == 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return _mm_cvtsi64_si128((long long)v);
    } else if constexpr (Bpp == 6) {
        uint32_t lo;
        uint16_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 2);
        return _mm_cvtsi64_si128((long long)(uint64_t(lo) | uint64_t(hi) << 32));
    } else if constexpr (Bpp == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(int(v));
    } else if constexpr (Bpp == 3) {
        // Four bytes: the loops leave the last pixel of a row to the tail.
        uint32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(int(v));
    } else if constexpr (Bpp == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return _mm_cvtsi32_si128(int(v));
    } else {
        return _mm_cvtsi32_si128(int(p[0]));
    }
}

// The bytes Load reads: beyond the pixel for 3-byte pixels, whose fourth
// lane then carries the next pixel's byte along unstored.
template <size_t Bpp> constexpr size_t LoadBytes = Bpp == 3 ? 4 : Bpp;

template <size_t Bpp> inline void Store(uint8_t *p, __m128i v)
{
    if constexpr (Bpp >= 6) {
        const uint64_t x = uint64_t(_mm_cvtsi128_si64(v));
        const uint32_t lo = uint32_t(x);
        std::memcpy(p, &lo, 4);
        const uint16_t mid = uint16_t(x >> 32);
        std::memcpy(p + 4, &mid, 2);
        if constexpr (Bpp == 8) {
            const uint16_t hi = uint16_t(x >> 48);
            std::memcpy(p + 6, &hi, 2);
        }
    } else {
        const uint32_t x = uint32_t(_mm_cvtsi128_si32(v));
        if constexpr (Bpp == 4) {
            std::memcpy(p, &x, 4);
        } else if constexpr (Bpp >= 2) {
            const uint16_t lo = uint16_t(x);
            std::memcpy(p, &lo, 2);
            if constexpr (Bpp == 3)
                p[2] = uint8_t(x >> 16);
        } else {
            p[0] = uint8_t(x);
        }
    }
}

// Up has no dependency along the row: 16 bytes at a time.
void UpBytes(const uint8_t *in, const uint8_t *up, uint8_t *out, size_t bytes)
{
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i x = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(up + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), x);
    }
    for (; i < bytes; ++i)
        out[i] = uint8_t(in[i] + up[i]);
}

// Sub of 1- and 2-byte pixels: a running sum over 16 bytes in a few
// shifted adds, the last pixel carried into the next 16.
template <size_t Bpp> void SubNarrow(const uint8_t *in, uint8_t *out, size_t bytes)
{
    __m128i carry = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        x = _mm_add_epi8(x, _mm_slli_si128(x, Bpp));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 2 * Bpp));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4 * Bpp));
        if constexpr (Bpp == 1)
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), x);
        // The last pixel, repeated over the register.
        carry = Bpp == 1 ? _mm_set1_epi8(char(out[i + 15])) : _mm_set1_epi16(short(out[i + 14] | out[i + 15] << 8));
    }
    Sub(in, out, i, bytes, Bpp);
}

template <size_t Bpp> void SubPixels(const uint8_t *in, uint8_t *out, size_t bytes)
{
    __m128i a = _mm_setzero_si128();
    size_t i = 0;
    for (; i + LoadBytes<Bpp> <= bytes; i += Bpp) {
        a = _mm_add_epi8(a, Load<Bpp>(in + i));
        Store<Bpp>(out + i, a);
    }
    Sub(in, out, i, bytes, Bpp);
}

template <size_t Bpp> void AveragePixels(const uint8_t *in, const uint8_t *up, uint8_t *out, size_t bytes)
{
    // (a + b) / 2 without carry: _mm_avg_epu8 rounds up, so take away the
    // low bit it rounded with.
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    size_t i = 0;
    for (; i + LoadBytes<Bpp> <= bytes; i += Bpp) {
        const __m128i b = Load<Bpp>(up + i);
        const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(avg, Load<Bpp>(in + i));
        Store<Bpp>(out + i, a);
    }
    Average(in, up, out, i, bytes, Bpp);
}

inline __m128i Abs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// One Paeth pixel, every value 16 bits a channel: the left, upper and upper
// left neighbours and the filtered bytes give the pixel. The result stays
// unpacked, so that the chain from one pixel to the next (the left
// neighbour) is as short as it can be; the store packs it aside.
inline __m128i PaethStep(__m128i a, __m128i b, __m128i c, __m128i filtered)
{
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(bc);
    const __m128i pb = Abs16(ac);
    const __m128i pc = Abs16(_mm_add_epi16(bc, ac));
    // a where pa <= pb and pa <= pc, else b where pb <= pc, else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
    const __m128i predicted = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
    return _mm_and_si128(_mm_add_epi16(predicted, filtered), _mm_set1_epi16(0xFF));
}

template <size_t Bpp> inline __m128i Load16(const uint8_t *p)
{
    return _mm_unpacklo_epi8(Load<Bpp>(p), _mm_setzero_si128());
}

template <size_t Bpp> inline void Store16(uint8_t *p, __m128i x)
{
    Store<Bpp>(p, _mm_packus_epi16(x, _mm_setzero_si128()));
}

template <size_t Bpp> void PaethPixels(const uint8_t *in, const uint8_t *up, uint8_t *out, size_t bytes)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero; // left and upper left
    size_t i = 0;
    for (; i + LoadBytes<Bpp> <= bytes; i += Bpp) {
        const __m128i b = Load16<Bpp>(up + i);
        a = PaethStep(a, b, c, Load16<Bpp>(in + i));
        Store16<Bpp>(out + i, a);
        c = b;
    }
    PaethRow(in, up, out, i, bytes, Bpp);
}

// Two Paeth rows at once, the lower a pixel behind the upper: each pixel
// waits for its left neighbour, so one row is a chain of dependent steps,
// and two rows give the processor two chains to run side by side. The
// lower row's upper neighbour is the upper row's pixel just made, taken
// from the register rather than from memory.
template <size_t Bpp>
void PaethPixelPairs(const uint8_t *in0, const uint8_t *in1, const uint8_t *up, uint8_t *out0, uint8_t *out1,
                     size_t bytes)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a0 = zero, c0 = zero, a1 = zero, c1 = zero;
    size_t i = 0;
    if (LoadBytes<Bpp> <= bytes) {
        const __m128i b = Load16<Bpp>(up);
        a0 = PaethStep(a0, b, c0, Load16<Bpp>(in0));
        Store16<Bpp>(out0, a0);
        c0 = b;
        i = Bpp;
    }
    for (; i + LoadBytes<Bpp> <= bytes; i += Bpp) {
        // The upper row's pixel i - Bpp is the lower row's upper neighbour.
        const __m128i b1 = a0;
        const __m128i b0 = Load16<Bpp>(up + i);
        a0 = PaethStep(a0, b0, c0, Load16<Bpp>(in0 + i));
        a1 = PaethStep(a1, b1, c1, Load16<Bpp>(in1 + i - Bpp));
        Store16<Bpp>(out0 + i, a0);
        Store16<Bpp>(out1 + i - Bpp, a1);
        c0 = b0;
        c1 = b1;
    }
    // The rest of the upper row, then of the lower from its first pixel
    // not made.
    PaethRow(in0, up, out0, i, bytes, Bpp);
    PaethRow(in1, out0, out1, i >= Bpp ? i - Bpp : 0, bytes, Bpp);
}

// Sub, average and Paeth for one pixel size. 1- and 2-byte pixels take a
// running sum for sub; average and Paeth go a pixel at a time for every
// size, which for narrow pixels still beats the byte loops' branches.
template <size_t Bpp> bool Unfilter(int filter, const uint8_t *in, const uint8_t *up, uint8_t *out, size_t bytes)
{
    switch (filter) {
    case 1:
        if constexpr (Bpp <= 2)
            SubNarrow<Bpp>(in, out, bytes);
        else
            SubPixels<Bpp>(in, out, bytes);
        return true;
    case 3:
        AveragePixels<Bpp>(in, up, out, bytes);
        return true;
    case 4:
        PaethPixels<Bpp>(in, up, out, bytes);
        return true;
    }
    return false;
}
#endif

} // namespace

bool UnfilterPngRow(int Filter, const uint8_t *Filtered, const uint8_t *Previous, uint8_t *Out, size_t Bytes,
                    size_t Bpp)
{
    if (Filter < 0 || Filter > 4 || Bpp == 0)
        return false;
    // The row above the first is all zeros: average and Paeth then reduce
    // to sub, up to none.
    if (!Previous) {
        if (Filter == 2)
            Filter = 0;
        else if (Filter == 3 || Filter == 4) {
            if (Filter == 3) {
                for (size_t i = 0; i < Bytes; ++i)
                    Out[i] = uint8_t(Filtered[i] + (i >= Bpp ? Out[i - Bpp] : 0) / 2);
                return true;
            }
            Filter = 1;
        }
    }
    switch (Filter) {
    case 0:
        if (Out != Filtered)
            std::memmove(Out, Filtered, Bytes);
        return true;
    case 2:
#if defined(__SSE2__)
        UpBytes(Filtered, Previous, Out, Bytes);
#else
        for (size_t i = 0; i < Bytes; ++i)
            Out[i] = uint8_t(Filtered[i] + Previous[i]);
#endif
        return true;
    }
#if defined(__SSE2__)
    switch (Bpp) {
    case 1: return Unfilter<1>(Filter, Filtered, Previous, Out, Bytes);
    case 2: return Unfilter<2>(Filter, Filtered, Previous, Out, Bytes);
    case 3: return Unfilter<3>(Filter, Filtered, Previous, Out, Bytes);
    case 4: return Unfilter<4>(Filter, Filtered, Previous, Out, Bytes);
    case 6: return Unfilter<6>(Filter, Filtered, Previous, Out, Bytes);
    case 8: return Unfilter<8>(Filter, Filtered, Previous, Out, Bytes);
    }
#endif
    if (Filter == 1)
        Sub(Filtered, Out, 0, Bytes, Bpp);
    else if (Filter == 3)
        Average(Filtered, Previous, Out, 0, Bytes, Bpp);
    else
        PaethRow(Filtered, Previous, Out, 0, Bytes, Bpp);
    return true;
}

bool UnfilterPngRows(const uint8_t *Filtered, size_t FilteredStride, const uint8_t *Previous, uint8_t *Out,
                     size_t OutStride, size_t Rows, size_t Bytes, size_t Bpp)
{
    for (size_t r = 0; r < Rows;) {
        const uint8_t *in = Filtered + r * FilteredStride;
        uint8_t *out = Out + r * OutStride;
        const uint8_t *above = r == 0 ? Previous : out - OutStride;
#if defined(__SSE2__)
        // Paeth over Paeth, the common pair in photographs, goes two rows
        // at a time.
        if (r + 1 < Rows && above && in[0] == 4 && in[FilteredStride] == 4) {
            const uint8_t *next = in + FilteredStride + 1;
            uint8_t *below = out + OutStride;
            bool paired = true;
            switch (Bpp) {
            case 1: PaethPixelPairs<1>(in + 1, next, above, out, below, Bytes); break;
            case 2: PaethPixelPairs<2>(in + 1, next, above, out, below, Bytes); break;
            case 3: PaethPixelPairs<3>(in + 1, next, above, out, below, Bytes); break;
            case 4: PaethPixelPairs<4>(in + 1, next, above, out, below, Bytes); break;
            case 6: PaethPixelPairs<6>(in + 1, next, above, out, below, Bytes); break;
            case 8: PaethPixelPairs<8>(in + 1, next, above, out, below, Bytes); break;
            default: paired = false;
            }
            if (paired) {
                r += 2;
                continue;
            }
        }
#endif
        if (!UnfilterPngRow(in[0], in + 1, above, out, Bytes, Bpp))
            return false;
        ++r;
    }
    return true;
}

void RGBAToRGB(const uint8_t *Rgba, uint8_t *Rgb, size_t Pixels)
{
    // Four pixels a step through two 64-bit words: each word's two pixels
    // closed up to six bytes, the pair of words to twelve. Writes never
    // pass the bytes read, so the conversion may run in place.
    static_assert(std::endian::native == std::endian::little);
    size_t i = 0;
    for (; i + 4 <= Pixels; i += 4) {
        uint64_t lo, hi;
        std::memcpy(&lo, Rgba + i * 4, 8);
        std::memcpy(&hi, Rgba + i * 4 + 8, 8);
        const uint64_t a = (lo & 0xFFFFFFu) | ((lo >> 8) & 0xFFFFFF000000u);
        const uint64_t b = (hi & 0xFFFFFFu) | ((hi >> 8) & 0xFFFFFF000000u);
        const uint64_t first = a | (b << 48);
        const uint32_t second = uint32_t(b >> 16);
        std::memcpy(Rgb + i * 3, &first, 8);
        std::memcpy(Rgb + i * 3 + 8, &second, 4);
    }
    for (; i < Pixels; ++i) {
        Rgb[i * 3] = Rgba[i * 4];
        Rgb[i * 3 + 1] = Rgba[i * 4 + 1];
        Rgb[i * 3 + 2] = Rgba[i * 4 + 2];
    }
}
