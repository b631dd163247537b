// The chunk layer of in-memory PNGs, for the decoders that inflate image data themselves rather
// than through libspng.
#pragma once

#include <cstddef>
#include <cstdint>

// The chunk layer of PNG files held in memory, shared by the decoders that
// inflate the image data themselves rather than through libspng.

inline constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

inline uint32_t PngBigEndian32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What the header chunk says, as far as these decoders need it.
struct TPngHeader {
    uint32_t Width = 0, Height = 0;
    uint8_t BitDepth = 0, ColourType = 0;
    bool Interlaced = false;
};

// Reads the signature and the header chunk that must follow it. False for
// data that does not start like a PNG or a header that is not sound (bad
// CRC, a zero or too large size, an unknown method); the caller then leaves
// the verdict to libspng.
bool ReadPngHeader(const uint8_t *Data, size_t Size, TPngHeader &Header);

// Whether a tRNS chunk (a colour key, or a palette's alphas) stands before
// the image data. Chunks are walked by their lengths only; a walk that runs
// off the data answers true, so that a damaged file goes to the decoder
// that gives the verdict.
bool PngHasTransparencyChunk(const uint8_t *Data, size_t Size);

// The image data of a PNG, its IDAT chunks' contents in order, each checked
// against its CRC as it is reached, so that the data can be inflated while
// the walk goes on.
class CPngImageData {
public:
    enum TPart {
        ipData,   // Part and Bytes hold the next piece (never empty)
        ipEnd,    // the last IDAT chunk was passed
        ipBroken, // cut short, a bad IDAT CRC, no image data, or a critical chunk not known here before it
    };

    CPngImageData(const uint8_t *Data, size_t Size) : FData(Data), FSize(Size) {}
    TPart Next(const uint8_t *&Part, size_t &Bytes);

private:
    TPart Broken()
    {
        FBroken = true;
        return ipBroken;
    }

    const uint8_t *FData;
    size_t FSize;
    size_t FAt = 8; // past the signature
    bool FInData = false;
    bool FEnded = false;
    bool FBroken = false;
};
