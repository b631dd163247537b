// Reads and checks a PNG's signature and header chunk, and walks its IDAT chunks with their CRCs
// checked as they are reached.
#include "image/PngChunks.h"

#include <cstring>
#include <libdeflate.h>

namespace {

bool IsChunk(const uint8_t *type, const char *name) { return std::memcmp(type, name, 4) == 0; }

} // namespace

bool ReadPngHeader(const uint8_t *Data, size_t Size, TPngHeader &Header)
{
    // Signature, then IHDR: length, type, 13 bytes of content and the CRC.
    if (!Data || Size < 8 + 12 + 13 || std::memcmp(Data, PngSignature, 8) != 0)
        return false;
    const uint8_t *chunk = Data + 8;
    const uint8_t *content = chunk + 8;
    if (PngBigEndian32(chunk) != 13 || !IsChunk(chunk + 4, "IHDR") ||
        libdeflate_crc32(0, chunk + 4, 4 + 13) != PngBigEndian32(content + 13))
        return false;
    const uint32_t width = PngBigEndian32(content), height = PngBigEndian32(content + 4);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return false;
    // Compression and filter methods have one value each; interlace two.
    if (content[10] != 0 || content[11] != 0 || content[12] > 1)
        return false;
    Header.Width = width;
    Header.Height = height;
    Header.BitDepth = content[8];
    Header.ColourType = content[9];
    Header.Interlaced = content[12] == 1;
    return true;
}

bool PngHasTransparencyChunk(const uint8_t *Data, size_t Size)
{
    for (size_t at = 8; at <= Size && Size - at >= 12;) {
        const uint8_t *chunk = Data + at;
        const uint32_t length = PngBigEndian32(chunk);
        if (IsChunk(chunk + 4, "IDAT"))
            return false;
        if (IsChunk(chunk + 4, "tRNS"))
            return true;
        if (length > 0x7FFFFFFFu || Size - at - 12 < length)
            return true;
        at += 12 + size_t(length);
    }
    return true;
}

CPngImageData::TPart CPngImageData::Next(const uint8_t *&Part, size_t &Bytes)
{
    while (!FEnded) {
        if (FBroken || FAt > FSize || FSize - FAt < 12)
            return Broken();
        const uint8_t *chunk = FData + FAt;
        const uint32_t length = PngBigEndian32(chunk);
        const uint8_t *type = chunk + 4;
        if (length > 0x7FFFFFFFu || FSize - FAt - 12 < length)
            return Broken();
        const uint8_t *content = type + 4;
        FAt += 12 + size_t(length);
        if (IsChunk(type, "IDAT")) {
            if (libdeflate_crc32(0, type, size_t(length) + 4) != PngBigEndian32(content + length))
                return Broken();
            FInData = true;
            if (length > 0) {
                Part = content;
                Bytes = length;
                return ipData;
            }
        } else if (FInData) {
            // The image data is one run of IDAT chunks: what follows it is
            // not read here.
            FEnded = true;
        } else if (!(type[0] & 0x20) && !IsChunk(type, "IHDR") && !IsChunk(type, "PLTE")) {
            return Broken(); // IEND before any image data, or an unknown critical chunk
        }
    }
    return ipEnd;
}
