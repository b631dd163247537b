// The block decoders against blocks built by hand, texel by texel, with the values the formats'
// own rules give worked out beside each case.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "image/BlockDecode.h"
#include "support/GpuTextureFiles.h"

namespace {

using TRgba = std::array<int, 4>;

TRgba Texel(const uint8_t *Texels, int I) { return {Texels[4 * I], Texels[4 * I + 1], Texels[4 * I + 2], Texels[4 * I + 3]}; }

struct TBlockCase {
    const char *Name;
    TBlockFormat Format;
    std::vector<uint8_t> Block;
    std::vector<std::pair<int, TRgba>> Expected; // texel, RGBA
};

// Indices 0 1 2 3 repeated, 2 bits each: 0b11100100 a byte.
const std::vector<uint8_t> Ramp2 = {0xE4, 0xE4, 0xE4, 0xE4};

std::vector<uint8_t> Join(std::vector<uint8_t> A, const std::vector<uint8_t> &B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// An 8-value ramp block (BC3 alpha, BC4, BC5): endpoints, then 3-bit
// indices 0 1 2 ... 7 for texels 0 .. 7 and 0 for the rest.
std::vector<uint8_t> RampBlock(uint8_t A0, uint8_t A1)
{
    TBlockBits bits;
    bits.Put(A0, 8).Put(A1, 8);
    for (int i = 0; i < 16; ++i)
        bits.Put(i < 8 ? i : 0, 3);
    bits.Bytes.resize(8);
    return bits.Bytes;
}

std::vector<TBlockCase> Cases()
{
    std::vector<TBlockCase> cases;
    // Red (F800) above blue (001F): four colours, thirds rounded.
    cases.push_back({"Bc1FourColours", bfBc1Alpha, Join({0x00, 0xF8, 0x1F, 0x00}, Ramp2),
                     {{0, {255, 0, 0, 255}}, {1, {0, 0, 255, 255}}, {2, {170, 0, 85, 255}}, {3, {85, 0, 170, 255}}}});
    // Blue below red: three colours and transparent black.
    cases.push_back({"Bc1ThreeColours", bfBc1Alpha, Join({0x1F, 0x00, 0x00, 0xF8}, Ramp2),
                     {{0, {0, 0, 255, 255}}, {2, {128, 0, 128, 255}}, {3, {0, 0, 0, 0}}}});
    // BC2/BC3 ignore the endpoints' order: always four colours.
    cases.push_back({"Bc2AlphaNibbles", bfBc2,
                     Join({0xF0, 0x5A, 0, 0, 0, 0, 0, 0}, Join({0x1F, 0x00, 0x00, 0xF8}, Ramp2)),
                     {{0, {0, 0, 255, 0}}, {1, {255, 0, 0, 255}}, {2, {85, 0, 170, 170}}, {3, {170, 0, 85, 85}}}});
    cases.push_back({"Bc3EightAlphas", bfBc3, Join(RampBlock(255, 0), Join({0x00, 0xF8, 0x00, 0xF8}, {0, 0, 0, 0})),
                     {{0, {255, 0, 0, 255}}, {1, {255, 0, 0, 0}}, {2, {255, 0, 0, 219}}, {7, {255, 0, 0, 36}}}});
    // First endpoint not above the second: six values, then 0 and 255.
    cases.push_back({"Bc4SixValues", bfBc4, RampBlock(0, 255),
                     {{2, {51, 51, 51, 255}}, {5, {204, 204, 204, 255}}, {6, {0, 0, 0, 255}}, {7, {255, 255, 255, 255}}}});
    cases.push_back({"Bc5TwoChannels", bfBc5, Join(RampBlock(255, 0), RampBlock(0, 255)),
                     {{0, {255, 0, 0, 255}}, {2, {219, 51, 0, 255}}, {7, {36, 255, 0, 255}}}});

    // BC7 mode 1: two subsets (partition 0: the right two columns are the
    // second), 6-bit colours with a shared p-bit each, 3-bit indices.
    {
        TBlockBits b;
        b.Put(0b10, 2).Put(0, 6);
        const int ends[3][4] = {{63, 0, 0, 0}, {0, 0, 63, 0}, {0, 63, 0, 0}}; // R, G, B of s0e0 s0e1 s1e0 s1e1
        for (const auto &channel : ends)
            for (int v : channel)
                b.Put(uint32_t(v), 6);
        b.Put(0, 1).Put(1, 1); // p-bits: subset 0, subset 1
        const int indices[16] = {0, 7, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
        for (int i = 0; i < 16; ++i)
            b.Put(uint32_t(indices[i]), i == 0 || i == 15 ? 2 : 3);
        cases.push_back({"Bc7Mode1", bfBc7, b.Bytes,
                         {{0, {253, 0, 0, 255}},
                          {1, {0, 0, 253, 255}},
                          {2, {2, 148, 2, 255}},
                          {4, {107, 0, 146, 255}},
                          {15, {2, 148, 2, 255}}}});
    }
    // BC7 mode 5: one subset, rotation 1 (alpha and red swapped), 7-bit
    // colours, 8-bit alphas, 2-bit colour and alpha indices.
    {
        TBlockBits b;
        b.Put(1 << 5, 6).Put(1, 2);
        for (int v : {127, 0, 0, 0, 0, 127})
            b.Put(uint32_t(v), 7);
        b.Put(10, 8).Put(200, 8);
        for (int i = 0; i < 16; ++i)
            b.Put(i == 1 ? 3 : 0, i == 0 ? 1 : 2);
        for (int i = 0; i < 16; ++i)
            b.Put(i == 1 ? 1 : 0, i == 0 ? 1 : 2);
        cases.push_back({"Bc7Mode5Rotated", bfBc7, b.Bytes, {{0, {10, 0, 0, 255}}, {1, {72, 0, 255, 0}}}});
    }
    // BC7 mode 6: one subset, 7-bit RGBA with a p-bit for each endpoint,
    // 4-bit indices.
    {
        TBlockBits b;
        b.Put(1 << 6, 7);
        for (int v : {127, 0, 0, 127, 64, 0, 127, 0})
            b.Put(uint32_t(v), 7);
        b.Put(1, 1).Put(0, 1);
        for (int i = 0; i < 16; ++i)
            b.Put(i == 1 ? 15 : i == 2 ? 8 : 0, i == 0 ? 3 : 4);
        cases.push_back({"Bc7Mode6", bfBc7, b.Bytes,
                         {{0, {255, 1, 129, 255}}, {1, {0, 254, 0, 0}}, {2, {120, 135, 60, 120}}}});
    }
    // No mode bit at all: transparent black.
    cases.push_back({"Bc7NoMode", bfBc7, std::vector<uint8_t>(16, 0), {{0, {0, 0, 0, 0}}, {15, {0, 0, 0, 0}}}});
    return cases;
}

TEST(BlockDecodeTest, HandBuiltBlocksDecodeToTheFormatsValues)
{
    for (const TBlockCase &c : Cases()) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(c.Block.size(), BlockBytes(c.Format));
        uint8_t texels[64];
        DecodeBlockRgba8(c.Format, c.Block.data(), texels);
        for (const auto &[index, rgba] : c.Expected)
            EXPECT_EQ(Texel(texels, index), rgba) << "texel " << index;
    }
}

struct TBc6Case {
    const char *Name;
    std::vector<uint8_t> Block;
    std::vector<std::pair<int, std::array<uint16_t, 3>>> Expected;
};

TEST(BlockDecodeTest, Bc6hBlocksDecodeToHalves)
{
    std::vector<TBc6Case> cases;
    // Mode 3: one subset, 10-bit endpoints as they are. 0 and 1023 map to
    // 0 and 0xFFFF, the rest to their middles, then 31/64 to a half.
    {
        TBlockBits b;
        b.Put(3, 5);
        for (int v : {0, 1023, 512, 1023, 0, 0})
            b.Put(uint32_t(v), 10);
        for (int i = 0; i < 16; ++i)
            b.Put(i == 1 ? 15 : i == 2 ? 8 : 0, i == 0 ? 3 : 4);
        cases.push_back({"Mode3", b.Bytes,
                         {{0, {0, 31743, 15887}}, {1, {31743, 0, 0}}, {2, {16863, 14880, 7447}}}});
    }
    // Mode 7: 11-bit base, 9-bit deltas added to it (red's -1 sign-extended).
    {
        TBlockBits b;
        b.Put(7, 5).Put(100, 10).Put(0, 10).Put(0, 10);
        b.Put(0x1FF, 9).Put(0, 1).Put(5, 9).Put(0, 1).Put(0, 9).Put(1, 1);
        for (int i = 0; i < 16; ++i)
            b.Put(i == 1 ? 15 : 0, i == 0 ? 3 : 4);
        cases.push_back({"Mode7Deltas", b.Bytes, {{0, {1557, 0, 15879}}, {1, {1542, 85, 15879}}}});
    }
    // Mode 19 is reserved: black.
    {
        TBlockBits b;
        b.Put(19, 5).Put(0xFFFFFFFF, 32).Put(0xFFFFFFFF, 32);
        cases.push_back({"Reserved", b.Bytes, {{0, {0, 0, 0}}, {9, {0, 0, 0}}}});
    }
    for (const TBc6Case &c : cases) {
        SCOPED_TRACE(c.Name);
        uint16_t texels[48];
        DecodeBc6hBlock(c.Block.data(), texels);
        for (const auto &[index, rgb] : c.Expected)
            EXPECT_EQ((std::array<uint16_t, 3>{texels[3 * index], texels[3 * index + 1], texels[3 * index + 2]}), rgb)
                << "texel " << index;
    }
}

} // namespace
