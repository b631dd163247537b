// The DDS reader: the header's flags and pixel format (or DXGI format) to a level layout, every
// size checked against the file's length before anything is allocated.
#include "image/DdsPicture.h"

#include <cstring>

namespace {

// The value is put together byte by byte, so neither the host's byte order nor the alignment of p
// matters; the caller must already know that four bytes can be read.
uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Being constexpr, the result can serve as a case label, and the five-character array type admits
// just four characters and their terminator. The first character goes to the lowest byte to match
// Le32: "DX10" gives 0x30315844.
constexpr uint32_t FourCC(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

// Header offsets from the file's start (the magic included).
constexpr size_t HeaderSize = 4 + 124;
constexpr size_t Dx10Size = 20;
constexpr uint32_t FlagDepth = 0x800000, FlagMipCount = 0x20000;
constexpr uint32_t PfAlphaPixels = 0x1, PfFourCC = 0x4, PfRgb = 0x40;
constexpr uint32_t Caps2Cube = 0x200, Caps2Volume = 0x200000;
constexpr uint32_t Dx10Texture1D = 2, Dx10Texture3D = 4, Dx10MiscCube = 0x4;

// The byte of an 8-bit channel within a texel of Bytes bytes, from its mask;
// -1 for no mask, -2 for a mask that is no whole byte.
int ByteOf(uint32_t Mask, int Bytes)
{
    if (Mask == 0)
        return -1;
    // With 4 bytes, mask 0x00FF0000 gives 2. A 5-bit mask such as 0xF800 matches no byte, and
    // neither does 0xFF000000 in a 3-byte texel, since the loop stops at Bytes.
    for (int i = 0; i < Bytes; ++i)
        if (Mask == uint32_t(0xFF) << (8 * i))
            return i;
    return -2;
}

// The code comes straight from the file, so bytes outside printable ASCII become '?' before the
// text enters a message, and padding spaces at the end are dropped.
std::string FourCCText(uint32_t Code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((Code >> (8 * i)) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

// The checks run from identity to content: a wrong magic gives dsNotMine, a broken header
// dsInvalid, and a readable header of an unsupported kind a refusal with its reason. Only then is
// the format set, which the level sizes at the end depend on.
CPictureDecoder::TStatus CDdsPicture::Open(const uint8_t *Data, size_t Size, const std::string &)
{
    FLevels.clear();
    FRefusal.clear();
    if (Size < 4 || std::memcmp(Data, "DDS ", 4) != 0)
        return dsNotMine;
    // The length is tested first, so the fixed header reads below stay within Data. The header
    // states its own size, 124, without the magic.
    if (Size < HeaderSize || Le32(Data + 4) != 124)
        return dsInvalid;
    const uint32_t flags = Le32(Data + 8);
    FHeight = Le32(Data + 12);
    FWidth = Le32(Data + 16);
    const uint32_t depth = Le32(Data + 24);
    // Without its flag the count field is ignored and one level assumed; a flagged count of zero
    // is turned into one further down.
    const uint32_t mipCount = (flags & FlagMipCount) ? Le32(Data + 28) : 1;
    const uint32_t pfFlags = Le32(Data + 80);
    const uint32_t fourCC = Le32(Data + 84);
    const uint32_t bitCount = Le32(Data + 88);
    const uint32_t masks[4] = {Le32(Data + 92), Le32(Data + 96), Le32(Data + 100), Le32(Data + 104)};
    const uint32_t caps2 = Le32(Data + 112);
    size_t offset = HeaderSize;

    if (caps2 & Caps2Cube)
        return Refuse("Cube maps are not shown");
    if ((caps2 & Caps2Volume) || ((flags & FlagDepth) && depth > 1))
        return Refuse("3D textures are not shown");

    // The extension sits between the header and the pixels, so the first level then starts at byte
    // 148 instead of 128.
    if ((pfFlags & PfFourCC) && fourCC == FourCC("DX10")) {
        if (Size < HeaderSize + Dx10Size)
            return dsInvalid;
        const uint8_t *dx10 = Data + HeaderSize;
        const uint32_t dxgi = Le32(dx10), dimension = Le32(dx10 + 4), misc = Le32(dx10 + 8),
                       arraySize = Le32(dx10 + 12);
        offset += Dx10Size;
        if (misc & Dx10MiscCube)
            return Refuse("Cube maps are not shown");
        if (dimension == Dx10Texture3D)
            return Refuse("3D textures are not shown");
        if (arraySize > 1)
            return Refuse("Texture arrays are not shown");
        // A 1D texture is treated as a picture one row high, whatever height the header gives;
        // this must precede the size calculations.
        if (dimension == Dx10Texture1D)
            FHeight = 1;
        // The numbers grouped in a case share one memory layout and differ in how values are
        // interpreted, such as linear or sRGB; that difference is not kept here.
        switch (dxgi) {
        case 70: case 71: case 72: SetBlocks(bfBc1Alpha); break;
        case 73: case 74: case 75: SetBlocks(bfBc2); break;
        case 76: case 77: case 78: SetBlocks(bfBc3); break;
        case 79: case 80: SetBlocks(bfBc4); break;
        case 82: case 83: SetBlocks(bfBc5); break;
        case 94: case 95: SetBlocks(bfBc6h); break;
        case 97: case 98: case 99: SetBlocks(bfBc7); break;
        // The braces hold the byte offsets of red, green, blue and alpha within a texel, -1
        // standing for no alpha.
        case 27: case 28: case 29: SetPlain({4, {0, 1, 2, 3}, false}, "RGBA8"); break;
        case 87: case 90: case 91: SetPlain({4, {2, 1, 0, 3}, false}, "BGRA8"); break;
        case 88: case 92: case 93: SetPlain({4, {2, 1, 0, -1}, false}, "BGRX8"); break;
        case 81: case 84: case 96: return Refuse("Signed texture formats are not shown");
        default:
            if (dxgi >= 133 && dxgi <= 187)
                return Refuse("ASTC textures are not shown");
            return Refuse("The texture format DXGI " + std::to_string(dxgi) + " is not shown");
        }
    } else if (pfFlags & PfFourCC) {
        switch (fourCC) {
        // Here the header's alpha flag picks the BC1 kind, while the DXGI branch takes the kind
        // with alpha.
        case FourCC("DXT1"): SetBlocks((pfFlags & PfAlphaPixels) ? bfBc1Alpha : bfBc1); break;
        case FourCC("DXT2"):
        case FourCC("DXT3"): SetBlocks(bfBc2); break;
        case FourCC("DXT4"):
        case FourCC("DXT5"): SetBlocks(bfBc3); break;
        case FourCC("ATI1"):
        case FourCC("BC4U"): SetBlocks(bfBc4); break;
        case FourCC("ATI2"):
        case FourCC("BC5U"): SetBlocks(bfBc5); break;
        case FourCC("BC4S"):
        case FourCC("BC5S"): return Refuse("Signed texture formats are not shown");
        case FourCC("ETC "):
        case FourCC("ETC1"):
        case FourCC("ETC2"):
        case FourCC("ETCA"): return Refuse("ETC textures are not shown");
        case FourCC("ASTC"): return Refuse("ASTC textures are not shown");
        default: return Refuse("The texture format " + FourCCText(fourCC) + " is not shown");
        }
    } else if ((pfFlags & PfRgb) && (bitCount == 24 || bitCount == 32)) {
        const int bytes = int(bitCount / 8);
        TPlainTexels plain;
        plain.Bytes = bytes;
        // The alpha mask counts only when its flag is set; otherwise zero is passed, giving -1.
        // Masks 0xFF0000, 0xFF00 and 0xFF without alpha thus yield offsets 2, 1, 0, -1, named BGR8
        // for 24 bits.
        for (int c = 0; c < 4; ++c)
            plain.Offset[c] = ByteOf(c == 3 && !(pfFlags & PfAlphaPixels) ? 0 : masks[c], bytes);
        // Red, green and blue must each fill a whole byte; alpha may be absent (-1) but not
        // partial (-2).
        if (plain.Offset[0] < 0 || plain.Offset[1] < 0 || plain.Offset[2] < 0 || plain.Offset[3] == -2)
            return Refuse("Packed texture formats other than 8 bits a channel are not shown");
        const bool bgr = plain.Offset[2] < plain.Offset[0];
        const char *name = plain.Offset[3] >= 0 ? (bgr ? "BGRA8" : "RGBA8") : (bgr ? "BGR8" : "RGB8");
        SetPlain(plain, name);
    } else {
        return Refuse("The texture format of this DDS file is not shown");
    }

    if (!ChainFits(mipCount))
        return dsInvalid;
    // Every level must lie within the file: a header that claims more
    // data than there is does not decode.
    const uint32_t levels = mipCount == 0 ? 1 : mipCount;
    // Levels lie back to back, largest first, with no padding, so each one starts where the last
    // ended.
    uint64_t at = offset;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint64_t bytes = LevelBytes(level);
        // Testing bytes against Size first keeps the subtraction from wrapping, and comparing this
        // way avoids overflow in at + bytes. For a 200-byte file with 8 x 8 BC3 from 128, level 0
        // takes 64 bytes and fits (128 <= 136); level 1 needs 16 at 192, beyond 184, so the file
        // is invalid.
        if (bytes == 0 || bytes > Size || at > Size - bytes) {
            // Levels already accepted are dropped, so a failed open leaves no partial chain
            // behind.
            FLevels.clear();
            return dsInvalid;
        }
        FLevels.push_back({Data + at, bytes});
        at += bytes;
    }
    NameLevels();
    return dsOk;
}
