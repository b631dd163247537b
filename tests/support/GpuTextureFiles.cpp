// DDS and KTX 2.0 writers for the tests: just the fields the readers look at, laid out as
// the formats' headers place them.
#include "support/GpuTextureFiles.h"

#include <cstring>
#include <zstd.h>

namespace {

// Stores the value lowest byte first and grows the buffer when it ends too early. Bytes skipped by
// the growth become zero, so fields nobody writes read as 0; bytes already behind the field stay.
void Put32(std::vector<uint8_t> &Out, size_t At, uint32_t Value)
{
    if (Out.size() < At + 4)
        Out.resize(At + 4);
    for (int i = 0; i < 4; ++i)
        Out[At + size_t(i)] = uint8_t(Value >> (8 * i));
}

void Put64(std::vector<uint8_t> &Out, size_t At, uint64_t Value)
{
    Put32(Out, At, uint32_t(Value));
    Put32(Out, At + 4, uint32_t(Value >> 32));
}

// The first character lands in the lowest byte, so Put32 writes the text back in reading order:
// "DXT1" becomes 0x31545844. Shorter codes are filled with spaces, and characters after the fourth
// are ignored.
uint32_t Code(const std::string &FourCC)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(i < FourCC.size() ? FourCC[i] : ' ')) << (8 * i);
    return value;
}

} // namespace

std::vector<uint8_t> SolidBc1Block(uint16_t Rgb565)
{
    // Equal endpoints select BC1's three-colour mode, where index 3 would be transparent black.
    // Index 0 is still the first endpoint, so the block stays opaque.
    return {uint8_t(Rgb565), uint8_t(Rgb565 >> 8), uint8_t(Rgb565), uint8_t(Rgb565 >> 8), 0, 0, 0, 0};
}

std::vector<uint8_t> RepeatBlock(const std::vector<uint8_t> &Block, uint32_t Width, uint32_t Height)
{
    std::vector<uint8_t> out;
    // Partial blocks round up: 5 x 4 texels take 2 x 1 blocks.
    const uint32_t blocks = ((Width + 3) / 4) * ((Height + 3) / 4);
    for (uint32_t i = 0; i < blocks; ++i)
        out.insert(out.end(), Block.begin(), Block.end());
    return out;
}

std::vector<uint8_t> WriteDds(const TDdsLayout &L, const std::vector<std::vector<uint8_t>> &Levels)
{
    std::vector<uint8_t> out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    // A MipCount above 0 replaces the real count in the header only, so a file can announce more
    // or fewer levels than it carries.
    const uint32_t mips = L.MipCount ? L.MipCount : uint32_t(Levels.size());
    Put32(out, 4, 124);
    Put32(out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | (mips > 1 ? 0x20000u : 0u) | (L.Depth ? 0x800000u : 0u));
    Put32(out, 12, L.Height);
    Put32(out, 16, L.Width);
    Put32(out, 24, L.Depth);
    Put32(out, 28, mips);
    Put32(out, 76, 32);
    // Dxgi takes precedence over FourCC. FourCC defaults to "DXT1", so a caller who wants the mask
    // form must clear it as well as leave Dxgi at 0.
    if (L.Dxgi || !L.FourCC.empty()) {
        Put32(out, 80, 0x4 | (L.AlphaPixels ? 0x1u : 0u));
        Put32(out, 84, L.Dxgi ? Code("DX10") : Code(L.FourCC));
    } else {
        Put32(out, 80, 0x40 | (L.AlphaPixels ? 0x1u : 0u));
        Put32(out, 88, L.BitCount);
        for (int i = 0; i < 4; ++i)
            Put32(out, 92 + size_t(i) * 4, L.Masks[i]);
    }
    Put32(out, 108, 0x1000 | (mips > 1 ? 0x400008u : 0u));
    Put32(out, 112, L.Caps2);
    // The buffer is exactly 128 bytes long here, so these writes extend it to 148 and the level
    // data follows directly. Without Dxgi the data starts at 128.
    if (L.Dxgi) {
        Put32(out, 128, L.Dxgi);
        Put32(out, 132, L.Dimension);
        Put32(out, 136, L.Misc);
        Put32(out, 140, L.ArraySize);
        Put32(out, 144, 0);
    }
    // Levels go in as given, without padding, so the caller supplies them in the order the format
    // expects.
    for (const auto &level : Levels)
        out.insert(out.end(), level.begin(), level.end());
    return out;
}

std::vector<uint8_t> WriteKtx2(const TKtxLayout &L, const std::vector<std::vector<uint8_t>> &Levels)
{
    static const uint8_t identifier[12] = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(identifier, identifier + 12);
    const size_t levels = Levels.size();
    Put32(out, 12, L.VkFormat);
    Put32(out, 16, 1);
    Put32(out, 20, L.Width);
    Put32(out, 24, L.Height);
    Put32(out, 28, L.Depth);
    Put32(out, 32, L.Layers);
    Put32(out, 36, L.Faces);
    Put32(out, 40, uint32_t(levels));
    Put32(out, 44, L.Scheme);
    // The index takes 24 bytes a level behind the 80-byte header. It is reserved now because its
    // offsets are known only once the data is placed: 3 levels end it at 152.
    const size_t indexEnd = 80 + levels * 24;
    out.resize(indexEnd, 0);
    // No data format descriptor: the readers go by the format number.
    std::vector<uint8_t> kvd;
    if (!L.Orientation.empty()) {
        // The length covers key, value and both terminating zeros, but neither itself nor the
        // padding. For "rd" it is 14 + 1 + 2 + 1 = 18, and the whole entry of 22 bytes is padded
        // to 24.
        const std::string pair = std::string("KTXorientation") + '\0' + L.Orientation + '\0';
        Put32(kvd, 0, uint32_t(pair.size()));
        kvd.insert(kvd.end(), pair.begin(), pair.end());
        while (kvd.size() % 4)
            kvd.push_back(0);
        Put32(out, 56, uint32_t(indexEnd));
        Put32(out, 60, uint32_t(kvd.size()));
        out.insert(out.end(), kvd.begin(), kvd.end());
    }
    // Smallest level first in the file, as the format lays them out.
    for (size_t i = levels; i-- > 0;) {
        std::vector<uint8_t> stored = Levels[i];
        if (L.Scheme == 2) {
            // The buffer first gets zstd's worst-case size, then shrinks to what the compressor
            // produced, so the stored size below is the compressed one.
            stored.resize(ZSTD_compressBound(Levels[i].size()));
            stored.resize(ZSTD_compress(stored.data(), stored.size(), Levels[i].data(), Levels[i].size(), 3));
        }
        // Padding must come before the offset is recorded, or the index would point at the
        // padding. An index ending at 152 puts the first data at 160.
        while (out.size() % 16)
            out.push_back(0);
        // The entry is chosen by level number, not by write order, so entry 0 describes the
        // largest level although its data comes last. It holds offset, stored size and
        // uncompressed size.
        Put64(out, 80 + i * 24, out.size());
        Put64(out, 80 + i * 24 + 8, stored.size());
        Put64(out, 80 + i * 24 + 16, Levels[i].size());
        out.insert(out.end(), stored.begin(), stored.end());
    }
    return out;
}
