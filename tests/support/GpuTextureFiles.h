// Small DDS and KTX 2.0 files written byte by byte for the tests and benchmarks, with the blocks
// that fill them: solid BC1 blocks and a bit writer for hand-built BC6H/BC7 blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes bits into a 16-byte block from the lowest up, as BC6H and BC7 read them.
class TBlockBits {
public:
    TBlockBits &Put(uint32_t Value, int Count)
    {
        for (int i = 0; i < Count; ++i, ++Pos)
            if ((Value >> i) & 1)
                Bytes[size_t(Pos / 8)] |= uint8_t(1u << (Pos % 8));
        return *this;
    }
    int Position() const { return Pos; }
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(16, 0);

private:
    int Pos = 0;
};

// A BC1 block of one colour (RGB565 both endpoints, every index 0).
std::vector<uint8_t> SolidBc1Block(uint16_t Rgb565);
// Width x Height texels (multiples of 4) of one BC1 block repeated.
std::vector<uint8_t> RepeatBlock(const std::vector<uint8_t> &Block, uint32_t Width, uint32_t Height);

// What a DDS file is made of. With Dxgi, the DX10 header follows the legacy
// one (FourCC "DX10"); otherwise FourCC, or with FourCC empty the RGB masks.
struct TDdsLayout {
    uint32_t Width = 4, Height = 4;
    std::string FourCC = "DXT1";
    uint32_t Dxgi = 0;
    uint32_t BitCount = 0;
    uint32_t Masks[4] = {};
    bool AlphaPixels = false;
    uint32_t Caps2 = 0;
    uint32_t Depth = 0;
    uint32_t Dimension = 3, Misc = 0, ArraySize = 1;
    // Written into the header's mip count (with its flag) when above 0;
    // otherwise the number of Levels.
    uint32_t MipCount = 0;
};
std::vector<uint8_t> WriteDds(const TDdsLayout &Layout, const std::vector<std::vector<uint8_t>> &Levels);

// What a KTX 2.0 file is made of. Levels are given largest first; with
// Zstd each is compressed on its own. Orientation, when not empty, goes in
// as the KTXorientation key.
struct TKtxLayout {
    uint32_t VkFormat = 37;
    uint32_t Width = 4, Height = 4;
    uint32_t Depth = 0, Layers = 0, Faces = 1;
    uint32_t Scheme = 0;
    std::string Orientation;
};
std::vector<uint8_t> WriteKtx2(const TKtxLayout &Layout, const std::vector<std::vector<uint8_t>> &Levels);
