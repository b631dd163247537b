// The KTX 2.0 reader: identifier, header and level index checked against the file's length,
// the orientation key read from the key/value data, Zstandard levels inflated one at a time.
#include "image/KtxPicture.h"

#include <algorithm>
#include <cstring>
#include <zstd.h>

#include "image/PixelImage.h"

namespace {

// Reads a KTX 2.0 file in two stages. Open checks the header, picks the texel layout, records
// where each level lies and notes the stored orientation; DecodeLevel then inflates a level if
// need be, lets the base class decode it and turns the pixels round. FLevels points into the
// caller's data without copying, so that data must outlive the decoding. The Zstandard and flip
// flags set by Open steer the later calls.
constexpr uint8_t Identifier[12] = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'};
constexpr size_t HeaderSize = 80;
constexpr uint32_t SchemeNone = 0, SchemeBasisLZ = 1, SchemeZstd = 2;

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters.
uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t Le64(const uint8_t *p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

// The value of Key in the key/value data, or empty.
std::string FindValue(const uint8_t *Data, size_t Size, const std::string &Key)
{
    size_t at = 0;
    while (at + 4 <= Size) {
        const uint32_t length = Le32(Data + at);
        at += 4;
        // Comparing with what is left, instead of adding length to at, cannot wrap; the loop test
        // has already ensured that at is within Size.
        if (length > Size - at)
            break;
        const char *pair = reinterpret_cast<const char *>(Data + at);
        const size_t keyLength = strnlen(pair, length);
        // A key that fills the whole entry has no terminator and thus no value, so it is passed
        // over.
        if (keyLength < length && std::string(pair, keyLength) == Key) {
            std::string value(pair + keyLength + 1, length - keyLength - 1);
            while (!value.empty() && value.back() == '\0')
                value.pop_back();
            return value;
        }
        // Entries are padded to four bytes: "KTXorientation", its terminator, "rd" and a final
        // zero take 18 bytes, so the next entry starts 20 on. The 64-bit sum keeps a length near
        // 2^32 from wrapping, and a step past the end stops the loop.
        at += (uint64_t(length) + 3) / 4 * 4;
    }
    return std::string();
}

} // namespace

CPictureDecoder::TStatus CKtxPicture::Open(const uint8_t *Data, size_t Size, const std::string &)
{
    // Emptied first, so after a refusal or failure DecodeLevel finds no level left from an earlier
    // file.
    FLevels.clear();
    FRefusal.clear();
    // Only a wrong identifier leaves the file to other readers; past this point a fault is invalid
    // data or a refusal.
    if (Size < sizeof(Identifier) || std::memcmp(Data, Identifier, sizeof(Identifier)) != 0)
        return dsNotMine;
    if (Size < HeaderSize)
        return dsInvalid;
    const uint32_t vkFormat = Le32(Data + 12);
    FWidth = Le32(Data + 20);
    FHeight = Le32(Data + 24);
    const uint32_t depth = Le32(Data + 28), layers = Le32(Data + 32), faces = Le32(Data + 36);
    const uint32_t levelCount = Le32(Data + 40), scheme = Le32(Data + 44);
    const uint32_t kvdOffset = Le32(Data + 56), kvdLength = Le32(Data + 60);

    // Tested ahead of the general check on faces below, which would call a cube map invalid
    // without giving a reason.
    if (faces == 6)
        return Refuse("Cube maps are not shown");
    if (layers > 1)
        return Refuse("Texture arrays are not shown");
    if (depth > 1)
        return Refuse("3D textures are not shown");
    if (scheme == SchemeBasisLZ || vkFormat == 0)
        return Refuse("Basis Universal textures are not shown");
    if (faces != 1 || FHeight == 0)
        return dsInvalid;
    if (scheme != SchemeNone && scheme != SchemeZstd)
        return Refuse("KTX 2.0 supercompression other than Zstandard is not shown");
    FZstd = scheme == SchemeZstd;

    // Paired numbers share one layout, and which of the two the file named is not kept. The layout
    // must be set before the level loop, since LevelBytes depends on it.
    switch (vkFormat) {
    case 23: case 29: SetPlain({3, {0, 1, 2, -1}, false}, "RGB8"); break;
    case 30: case 36: SetPlain({3, {2, 1, 0, -1}, false}, "BGR8"); break;
    case 37: case 43: SetPlain({4, {0, 1, 2, 3}, false}, "RGBA8"); break;
    case 44: case 50: SetPlain({4, {2, 1, 0, 3}, false}, "BGRA8"); break;
    case 84: SetPlain({6, {0, 2, 4, -1}, true}, "RGB16"); break;
    case 91: SetPlain({8, {0, 2, 4, 6}, true}, "RGBA16"); break;
    case 131: case 132: SetBlocks(bfBc1); break;
    case 133: case 134: SetBlocks(bfBc1Alpha); break;
    case 135: case 136: SetBlocks(bfBc2); break;
    case 137: case 138: SetBlocks(bfBc3); break;
    case 139: SetBlocks(bfBc4); break;
    case 141: SetBlocks(bfBc5); break;
    case 143: SetBlocks(bfBc6h); break;
    case 145: case 146: SetBlocks(bfBc7); break;
    case 140: case 142: case 144: return Refuse("Signed texture formats are not shown");
    default:
        if (vkFormat >= 147 && vkFormat <= 156)
            return Refuse("ETC textures are not shown");
        if ((vkFormat >= 157 && vkFormat <= 184) || (vkFormat >= 1000066000 && vkFormat <= 1000066013))
            return Refuse("ASTC textures are not shown");
        return Refuse("The texture format VkFormat " + std::to_string(vkFormat) + " is not shown");
    }

    const uint32_t levels = std::max<uint32_t>(levelCount, 1);
    // Also turns down a zero width, and bounds the level count before the index is walked.
    if (!ChainFits(levels))
        return dsInvalid;
    // The index must fit before an entry is read: 10 levels need 80 + 240 = 320 bytes.
    if (uint64_t(HeaderSize) + uint64_t(levels) * 24 > Size)
        return dsInvalid;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint8_t *entry = Data + HeaderSize + size_t(level) * 24;
        // With Zstandard the stored length may be anything within the file, and the inflated
        // length has to match the texels; otherwise the stored length itself has to.
        const uint64_t offset = Le64(entry), length = Le64(entry + 8), inflated = Le64(entry + 16);
        const uint64_t expected = LevelBytes(level);
        // Each level within the file, and of the size its texels take.
        if (offset > Size || length > Size - offset || expected == 0 || (FZstd ? inflated : length) != expected) {
            FLevels.clear();
            return dsInvalid;
        }
        FLevels.push_back({Data + offset, length});
    }

    FFlipRows = FFlipColumns = false;
    // Key/value data lying outside the file is ignored rather than failing the picture, which then
    // keeps its stored orientation.
    if (kvdLength > 0 && kvdOffset <= Size && kvdLength <= Size - kvdOffset) {
        const std::string orientation = FindValue(Data + kvdOffset, kvdLength, "KTXorientation");
        FFlipColumns = orientation.size() >= 1 && orientation[0] == 'l';
        FFlipRows = orientation.size() >= 2 && orientation[1] == 'u';
    }
    // Comes after the loop because it counts FLevels, and after the layout, which sets the name it
    // adds to.
    NameLevels();
    return dsOk;
}

bool CKtxPicture::LevelTexels(uint32_t Level, std::vector<uint8_t> &Bytes)
{
    if (!FZstd)
        return CGpuTexture::LevelTexels(Level, Bytes);
    const uint64_t bytes = Level < FLevels.size() ? LevelBytes(Level) : 0;
    if (bytes == 0)
        return false;
    Bytes.resize(bytes);
    const size_t made = ZSTD_decompress(Bytes.data(), Bytes.size(), FLevels[Level].Data, FLevels[Level].Bytes);
    // A stream that inflates to fewer bytes than the level takes is a failure too, even if
    // Zstandard reports no error.
    return !ZSTD_isError(made) && made == Bytes.size();
}

std::shared_ptr<const TStoredBlocks> CKtxPicture::StoredBlocks()
{
    // The base class fetches each level through LevelTexels, so Zstandard files hand over inflated
    // blocks.
    return FFlipRows || FFlipColumns ? nullptr : CGpuTexture::StoredBlocks();
}

CPictureDecoder::TStatus CKtxPicture::DecodeLevel(uint32_t Level, TPixelImage &Image)
{
    if (Level >= FLevels.size())
        return dsInvalid;
    TStatus status;
    if (FZstd) {
        const TLevel stored = FLevels[Level];
        std::vector<uint8_t> inflated;
        if (!LevelTexels(Level, inflated))
            return dsInvalid;
        // The base class decodes from FLevels, so the entry is pointed at the inflated bytes for
        // one call. It must be put back before the buffer goes out of scope, or it would dangle.
        // As the entry changes meanwhile, calls on one object must not overlap.
        FLevels[Level] = {inflated.data(), inflated.size()};
        status = CGpuTexture::DecodeLevel(Level, Image);
        FLevels[Level] = stored;
    } else {
        status = CGpuTexture::DecodeLevel(Level, Image);
    }
    if (status != dsOk)
        return status;
    const size_t bpp = Image.BytesPerPixel(), rowBytes = Image.RowBytes();
    // Rows trade places from the outside in: of 5 rows, 0 swaps with 4 and 1 with 3, while 2
    // stays.
    if (FFlipRows)
        for (uint32_t y = 0; y < Image.Height() / 2; ++y)
            std::swap_ranges(Image.Row(y), Image.Row(y) + rowBytes, Image.Row(Image.Height() - 1 - y));
    if (FFlipColumns)
        for (uint32_t y = 0; y < Image.Height(); ++y) {
            uint8_t *row = Image.Row(y);
            // Whole pixels are swapped, bpp bytes at a time, so the channel order inside each is
            // kept.
            for (uint32_t x = 0; x < Image.Width() / 2; ++x)
                std::swap_ranges(row + x * bpp, row + (x + 1) * bpp, row + (Image.Width() - 1 - x) * bpp);
        }
    return dsOk;
}
