// Block decoders for BC1 to BC7, bit-exact where the formats say so (BC6H, BC7) and with the
// usual rounding where they leave it to the hardware (the thirds of BC1, the alpha ramps).
#include "image/BlockDecode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/PixelImage.h"

namespace {

// The 128 bits of a block, read from the lowest bit up.
class TBits {
public:
    // Going from byte 7 down to 0 leaves byte 0 in the lowest bits of Lo and byte 8 in the lowest
    // bits of Hi, whatever the machine's byte order.
    explicit TBits(const uint8_t *Block)
    {
        for (int i = 7; i >= 0; --i) {
            Lo = (Lo << 8) | Block[i];
            Hi = (Hi << 8) | Block[8 + i];
        }
    }
    // Returns the next Count bits and moves past them, so the order of the calls is the block's
    // layout. There is no check against the end: callers must not ask for more than 128 bits in
    // total.
    uint32_t Read(int Count)
    {
        // Modes that lack a field ask for 0 bits, which must leave the position alone.
        if (Count == 0)
            return 0;
        uint64_t value = Pos < 64 ? Lo >> Pos : Hi >> (Pos - 64);
        // A field may straddle the halves: 4 bits at position 62 take two from the top of Lo, and
        // Hi shifted left by 2 supplies the two above them.
        if (Pos < 64 && Pos + Count > 64)
            value |= Hi << (64 - Pos);
        Pos += Count;
        return uint32_t(value & ((uint64_t(1) << Count) - 1));
    }
private:
    uint64_t Lo = 0, Hi = 0;
    int Pos = 0;
};

uint16_t Le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
// The bytes are widened before shifting, as a byte of 128 or more shifted by 24 would not fit an
// int.
uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// BC1's colour half: 4 colours from two RGB565 endpoints, the third and
// fourth thirds between them, or (with the first endpoint not above the
// second, where the kind allows it) a half and transparent black.
void DecodeColours(const uint8_t *Block, bool ThreeColourMode, uint8_t Texels[64])
{
    const uint16_t c0 = Le16(Block), c1 = Le16(Block + 2);
    uint8_t colour[4][4];
    for (int e = 0; e < 2; ++e) {
        const uint16_t c = e ? c1 : c0;
        const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        // Repeating the top bits below fills 8 bits so that both ends of the range are exact: 31
        // becomes 248 + 7 = 255, and 16 becomes 128 + 4 = 132.
        colour[e][0] = uint8_t(r << 3 | r >> 2);
        colour[e][1] = uint8_t(g << 2 | g >> 4);
        colour[e][2] = uint8_t(b << 3 | b >> 2);
        colour[e][3] = 255;
    }
    for (int ch = 0; ch < 3; ++ch) {
        const int a = colour[0][ch], b = colour[1][ch];
        // The raw 16-bit endpoints are compared, not the widened colours. BC2 and BC3 pass false
        // and get four colours in either order.
        if (!ThreeColourMode || c0 > c1) {
            // Adding 1 before dividing by 3 rounds to nearest: between 255 and 0 the thirds are
            // 170 and 85.
            colour[2][ch] = uint8_t((2 * a + b + 1) / 3);
            colour[3][ch] = uint8_t((a + 2 * b + 1) / 3);
        } else {
            colour[2][ch] = uint8_t((a + b + 1) / 2);
            colour[3][ch] = 0;
        }
    }
    colour[2][3] = 255;
    colour[3][3] = (!ThreeColourMode || c0 > c1) ? 255 : 0;
    // Two bits a texel, texel 0 lowest, row by row from the top of the block.
    const uint32_t indices = Le32(Block + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(Texels + 4 * i, colour[(indices >> (2 * i)) & 3], 4);
}

// The 8-value ramp of BC3's alpha and of BC4/BC5's channels, written to
// one channel of 16 texels, Stride bytes apart.
void DecodeRamp(const uint8_t *Block, uint8_t *Out, int Stride)
{
    // The order of the endpoints picks the ramp. Equal endpoints take the second one, with its
    // fixed 0 and 255.
    const int a0 = Block[0], a1 = Block[1];
    uint8_t value[8] = {uint8_t(a0), uint8_t(a1)};
    if (a0 > a1) {
        // Six steps fill entries 2 to 7. From 255 to 0 entry 2 is (6 * 255 + 3) / 7 = 219 and
        // entry 7 is 258 / 7 = 36.
        for (int i = 1; i < 7; ++i)
            value[i + 1] = uint8_t(((7 - i) * a0 + i * a1 + 3) / 7);
    } else {
        // Four steps fill entries 2 to 5. From 0 to 255 entry 2 is 257 / 5 = 51.
        for (int i = 1; i < 5; ++i)
            value[i + 1] = uint8_t(((5 - i) * a0 + i * a1 + 2) / 5);
        value[6] = 0;
        value[7] = 255;
    }
    uint64_t indices = 0;
    // Bytes 2 to 7 hold 48 bits, 3 a texel, with byte 2 lowest; texel 15 uses bits 45 to 47.
    for (int i = 7; i >= 2; --i)
        indices = indices << 8 | Block[i];
    for (int i = 0; i < 16; ++i)
        Out[i * Stride] = value[(indices >> (3 * i)) & 7];
}

// Subsets of the BC6H and BC7 partitions, 2 bits a texel, texel 0 lowest.
constexpr uint32_t Partitions2[64] = {
    0x50505050, 0x40404040, 0x54545454, 0x54505040, 0x50404000, 0x55545450, 0x55545040, 0x54504000,
    0x50400000, 0x55555450, 0x55544000, 0x54400000, 0x55555440, 0x55550000, 0x55555500, 0x55000000,
    0x55150100, 0x00004054, 0x15010000, 0x00405054, 0x00004050, 0x15050100, 0x05010000, 0x40505054,
    0x00404050, 0x05010100, 0x14141414, 0x05141450, 0x01155440, 0x00555500, 0x15014054, 0x05414150,
    0x44444444, 0x55005500, 0x11441144, 0x05055050, 0x05500550, 0x11114444, 0x41144114, 0x44111144,
    0x15055054, 0x01055040, 0x05041050, 0x05455150, 0x14414114, 0x50050550, 0x41411414, 0x00141400,
    0x00041504, 0x00105410, 0x10541000, 0x04150400, 0x50410514, 0x41051450, 0x05415014, 0x14054150,
    0x41050514, 0x41505014, 0x40011554, 0x54150140, 0x50505500, 0x00555050, 0x15151010, 0x54540404,
};
// The lowest byte is the top row. Entry 0, 0xaa685050, gives the rows 0 0 1 1, 0 0 1 1, 0 2 2 1
// and 2 2 2 2.
constexpr uint32_t Partitions3[64] = {
    0xaa685050, 0x6a5a5040, 0x5a5a4200, 0x5450a0a8, 0xa5a50000, 0xa0a05050, 0x5555a0a0, 0x5a5a5050,
    0xaa550000, 0xaa555500, 0xaaaa5500, 0x90909090, 0x94949494, 0xa4a4a4a4, 0xa9a59450, 0x2a0a4250,
    0xa5945040, 0x0a425054, 0xa5a5a500, 0x55a0a0a0, 0xa8a85454, 0x6a6a4040, 0xa4a45000, 0x1a1a0500,
    0x0050a4a4, 0xaaa59090, 0x14696914, 0x69691400, 0xa08585a0, 0xaa821414, 0x50a4a450, 0x6a5a0200,
    0xa9a58000, 0x5090a0a8, 0xa8a09050, 0x24242424, 0x00aa5500, 0x24924924, 0x24499224, 0x50a50a50,
    0x500aa550, 0xaaaa4444, 0x66660000, 0xa5a0a5a0, 0x50a050a0, 0x69286928, 0x44aaaa44, 0x66666600,
    0xaa444444, 0x54a854a8, 0x95809580, 0x96969600, 0xa85454a8, 0x80959580, 0xaa141414, 0x96960000,
    0xaaaa1414, 0xa05050a0, 0xa0a5a5a0, 0x96000000, 0x40804080, 0xa9a8a9a8, 0xaaaaaa44, 0x2a4a5254,
};
// The texel whose index is a bit shorter (its top bit known to be 0), for
// the second subset of two, and the second and third of three.
constexpr uint8_t Anchor2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8,  2,  2,  8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2,  15,
};
// Must agree with Partitions3: the texel named here lies in subset 1, the one in Anchor3b in
// subset 2. In partition 0 these are texels 3 and 15.
constexpr uint8_t Anchor3a[64] = {
    3,  3, 15, 15, 8,  3,  15, 15, 8,  8,  6,  6,  6,  5,  3,  3,  3,  3,  8,  15, 3,  3,
    6,  10, 5, 8,  8,  6,  8,  5,  15, 15, 8,  15, 3,  5,  6,  10, 8,  15, 15, 3,  15, 5,
    15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5,  10, 5,  10, 8,  13, 15, 12, 3,  3,
};
constexpr uint8_t Anchor3b[64] = {
    15, 8,  8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
    15, 8,  3,  15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
    3,  6,  6,  8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

// Weights are in 64ths and run from 0 to 64, so the first and last index give the endpoints
// themselves.
constexpr uint8_t Weights2[4] = {0, 21, 43, 64};
constexpr uint8_t Weights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr uint8_t Weights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// A width of 0 also gets the 4-bit table; DecodeBc7 asks for that in modes without second indices
// and then does not use it.
const uint8_t *WeightsFor(int Bits) { return Bits == 2 ? Weights2 : Bits == 3 ? Weights3 : Weights4; }

// Blends in 64ths, rounded to nearest: from 0 to 255 with weight 21 it gives (5355 + 32) >> 6 =
// 84. BC6H's 16-bit endpoints also fit, as 64 * 65535 is far below the int limit.
int Interpolate(int A, int B, int Weight) { return ((64 - Weight) * A + Weight * B + 32) >> 6; }

// Partition is ignored for one subset. Partitions2[0] has 0x50 in each byte, so in each row texels
// 0 and 1 belong to subset 0, and 2 and 3 to subset 1.
int SubsetOf(int Subsets, int Partition, int Texel)
{
    if (Subsets == 1)
        return 0;
    const uint32_t map = Subsets == 2 ? Partitions2[Partition] : Partitions3[Partition];
    return int((map >> (2 * Texel)) & 3);
}

// Tells which texels store one index bit less. There is one for each subset, and a wrong answer
// would shift all the indices read after it.
bool IsAnchor(int Subsets, int Partition, int Texel)
{
    if (Texel == 0)
        return true;
    if (Subsets == 2)
        return Texel == Anchor2[Partition];
    if (Subsets == 3)
        return Texel == Anchor3a[Partition] || Texel == Anchor3b[Partition];
    return false;
}

// Reads the fields in the order they are stored, widens the endpoints to 8 bits, then blends each
// texel between the two endpoints of its subset. The fields fill the block exactly: mode 0 has 1
// mode bit, 4 for the partition, 72 for colours, 6 P bits and 48 - 3 = 45 index bits, 128 in all.
void DecodeBc7(const uint8_t *Block, uint8_t Texels[64])
{
    struct TMode {
        int Subsets, PartitionBits, RotationBits, SelectionBits, ColourBits, AlphaBits, EndpointP, SharedP,
            IndexBits, Index2Bits;
    };
    // The row number is the mode number. Just rows 4 and 5 have a second set of indices, and both
    // have a single subset.
    static constexpr TMode modes[8] = {
        {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
        {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
        {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
    };
    int modeNumber = 0;
    // The mode is the position of the lowest set bit: a first byte of 0x40 means mode 6. A zero
    // byte leaves 8.
    while (modeNumber < 8 && !(Block[0] & (1 << modeNumber)))
        ++modeNumber;
    if (modeNumber == 8) {
        // No mode: every texel transparent black.
        std::memset(Texels, 0, 64);
        return;
    }
    const TMode &mode = modes[modeNumber];
    TBits bits(Block);
    // Skips the zeros and the one that gave the mode.
    bits.Read(modeNumber + 1);
    const int partition = int(bits.Read(mode.PartitionBits));
    const int rotation = int(bits.Read(mode.RotationBits));
    const int selection = int(bits.Read(mode.SelectionBits));
    int endpoint[3][2][4] = {};
    // Channels are the outer loop because the block stores all red endpoints first, then all
    // green, then all blue. Alpha follows them.
    for (int ch = 0; ch < 3; ++ch)
        for (int s = 0; s < mode.Subsets; ++s)
            for (int e = 0; e < 2; ++e)
                endpoint[s][e][ch] = int(bits.Read(mode.ColourBits));
    if (mode.AlphaBits)
        for (int s = 0; s < mode.Subsets; ++s)
            for (int e = 0; e < 2; ++e)
                endpoint[s][e][3] = int(bits.Read(mode.AlphaBits));
    // P bits are an extra lowest bit for the endpoints. They belong to one endpoint or are shared
    // by both of a subset, and cover all the stored channels.
    int pbit[3][2] = {};
    if (mode.EndpointP)
        for (int s = 0; s < mode.Subsets; ++s)
            for (int e = 0; e < 2; ++e)
                pbit[s][e] = int(bits.Read(1));
    if (mode.SharedP)
        for (int s = 0; s < mode.Subsets; ++s)
            pbit[s][0] = pbit[s][1] = int(bits.Read(1));
    const bool hasP = mode.EndpointP || mode.SharedP;
    for (int s = 0; s < mode.Subsets; ++s)
        for (int e = 0; e < 2; ++e)
            for (int ch = 0; ch < 4; ++ch) {
                int width = ch < 3 ? mode.ColourBits : mode.AlphaBits;
                // Modes without alpha are opaque. Both endpoints get 255 here, before a P bit
                // could be added to them.
                if (width == 0) {
                    endpoint[s][e][ch] = 255;
                    continue;
                }
                int value = endpoint[s][e][ch];
                if (hasP) {
                    value = value << 1 | pbit[s][e];
                    ++width;
                }
                // Moves the value to the top of the byte and repeats its high bits below. In mode
                // 0, 1011 with P bit 1 is 23 in 5 bits: 23 << 3 = 184, and 184 | 184 >> 5 = 189.
                // An 8-bit value stays as it is.
                value <<= 8 - width;
                endpoint[s][e][ch] = value | value >> width;
            }
    // The whole first set of indices comes before the second.
    int index[16], index2[16] = {};
    for (int i = 0; i < 16; ++i)
        index[i] = int(bits.Read(mode.IndexBits - (IsAnchor(mode.Subsets, partition, i) ? 1 : 0)));
    // Just texel 0 is shortened here, since modes with a second set have one subset.
    if (mode.Index2Bits)
        for (int i = 0; i < 16; ++i)
            index2[i] = int(bits.Read(mode.Index2Bits - (i == 0 ? 1 : 0)));
    const uint8_t *weights = WeightsFor(mode.IndexBits);
    const uint8_t *weights2 = WeightsFor(mode.Index2Bits);
    for (int i = 0; i < 16; ++i) {
        const int s = SubsetOf(mode.Subsets, partition, i);
        int colourWeight = weights[index[i]], alphaWeight = weights[index[i]];
        // One set drives colour and the other alpha. In mode 4 colour takes the 2-bit indices and
        // alpha the 3-bit ones, unless the selection bit exchanges them. Mode 5 has no such bit,
        // so its selection stays 0.
        if (mode.Index2Bits) {
            if (selection)
                colourWeight = weights2[index2[i]];
            else
                alphaWeight = weights2[index2[i]];
        }
        uint8_t *texel = Texels + 4 * i;
        for (int ch = 0; ch < 4; ++ch)
            texel[ch] = uint8_t(Interpolate(endpoint[s][0][ch], endpoint[s][1][ch], ch < 3 ? colourWeight : alphaWeight));
        // Rotation 1, 2 or 3 exchanges alpha with red, green or blue. It must follow the blending,
        // because the endpoints are stored in the exchanged order.
        if (rotation)
            std::swap(texel[3], texel[rotation - 1]);
    }
}

// BC6H's modes: where each bit of the header goes, in the format's own
// notation (the lowest bit first; v[a:b] with a < b runs backwards).
struct TBc6Mode {
    // The value of the mode bits: two bits for 0 and 1, five bits for the others. It is not the
    // index in the table.
    int Number;
    // True when the endpoints after the first are stored as signed differences from it.
    bool Transformed;
    // 5 bits mean two subsets, 0 means one.
    int PartitionBits;
    // Width of the first endpoint, and of the others once their differences are added.
    int EndpointBits;
    // Stored width of the other endpoints in red, green and blue, needed to find the sign of a
    // difference.
    int Delta[3];
    const char *Layout;
};
// A layout must account for each bit up to the partition, or the indices would be read from the
// wrong place. Mode 0 lists 77 bits; 5 for the partition and 48 - 2 = 46 for the indices make 128.
constexpr TBc6Mode Bc6Modes[] = {
    {0, true, 5, 10, {5, 5, 5},
     "m[1:0],g2[4],b2[4],b3[4],r0[9:0],g0[9:0],b0[9:0],r1[4:0],g3[4],g2[3:0],g1[4:0],b3[0],g3[3:0],b1[4:0],b3[1],"
     "b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {1, true, 5, 7, {6, 6, 6},
     "m[1:0],g2[5],g3[4],g3[5],r0[6:0],b3[0],b3[1],b2[4],g0[6:0],b2[5],b3[2],g2[4],b0[6:0],b3[3],b3[5],b3[4],"
     "r1[5:0],g2[3:0],g1[5:0],g3[3:0],b1[5:0],b2[3:0],r2[5:0],r3[5:0]"},
    {2, true, 5, 11, {5, 4, 4},
     "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[4:0],r0[10],g2[3:0],g1[3:0],g0[10],b3[0],g3[3:0],b1[3:0],b0[10],b3[1],"
     "b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {6, true, 5, 11, {4, 5, 4},
     "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[3:0],r0[10],g3[4],g2[3:0],g1[4:0],g0[10],g3[3:0],b1[3:0],b0[10],b3[1],"
     "b2[3:0],r2[3:0],b3[0],b3[2],r3[3:0],g2[4],b3[3]"},
    {10, true, 5, 11, {4, 4, 5},
     "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[3:0],r0[10],b2[4],g2[3:0],g1[3:0],g0[10],b3[0],g3[3:0],b1[4:0],b0[10],"
     "b2[3:0],r2[3:0],b3[1],b3[2],r3[3:0],b3[4],b3[3]"},
    {14, true, 5, 9, {5, 5, 5},
     "m[4:0],r0[8:0],b2[4],g0[8:0],g2[4],b0[8:0],b3[4],r1[4:0],g3[4],g2[3:0],g1[4:0],b3[0],g3[3:0],b1[4:0],b3[1],"
     "b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {18, true, 5, 8, {6, 5, 5},
     "m[4:0],r0[7:0],g3[4],b2[4],g0[7:0],b3[2],g2[4],b0[7:0],b3[3],b3[4],r1[5:0],g2[3:0],g1[4:0],b3[0],g3[3:0],"
     "b1[4:0],b3[1],b2[3:0],r2[5:0],r3[5:0]"},
    {22, true, 5, 8, {5, 6, 5},
     "m[4:0],r0[7:0],b3[0],b2[4],g0[7:0],g2[5],g2[4],b0[7:0],g3[5],b3[4],r1[4:0],g3[4],g2[3:0],g1[5:0],g3[3:0],"
     "b1[4:0],b3[1],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {26, true, 5, 8, {5, 5, 6},
     "m[4:0],r0[7:0],b3[1],b2[4],g0[7:0],b2[5],g2[4],b0[7:0],b3[5],b3[4],r1[4:0],g3[4],g2[3:0],g1[4:0],b3[0],"
     "g3[3:0],b1[5:0],b2[3:0],r2[4:0],b3[2],r3[4:0],b3[3]"},
    {30, false, 5, 6, {6, 6, 6},
     "m[4:0],r0[5:0],g3[4],b3[0],b3[1],b2[4],g0[5:0],g2[5],b2[5],b3[2],g2[4],b0[5:0],g3[5],b3[3],b3[5],b3[4],"
     "r1[5:0],g2[3:0],g1[5:0],g3[3:0],b1[5:0],b2[3:0],r2[5:0],r3[5:0]"},
    {3, false, 0, 10, {10, 10, 10}, "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[9:0],g1[9:0],b1[9:0]"},
    {7, true, 0, 11, {9, 9, 9}, "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[8:0],r0[10],g1[8:0],g0[10],b1[8:0],b0[10]"},
    {11, true, 0, 12, {8, 8, 8}, "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[7:0],r0[10:11],g1[7:0],g0[10:11],b1[7:0],b0[10:11]"},
    {15, true, 0, 16, {4, 4, 4}, "m[4:0],r0[9:0],g0[9:0],b0[9:0],r1[3:0],r0[10:15],g1[3:0],g0[10:15],b1[3:0],b0[10:15]"},
};

// A mode's layout as a list of (variable, bit) for the header's bits in
// order; variable 12 is the mode itself, 0 .. 11 are r0 g0 b0 r1 ... b3.
struct TBc6Layout {
    std::vector<std::pair<uint8_t, uint8_t>> Bits;
};

// Turns a layout text into one entry for each header bit. It checks nothing, so the text must keep
// strictly to the notation. For example, g2[3:0] gives variable 2 * 3 + 1 = 7 with bits 0, 1, 2,
// 3, and r0[10:11] gives variable 0 with bit 11, then 10.
TBc6Layout ParseLayout(const char *Text)
{
    TBc6Layout layout;
    const char *p = Text;
    while (*p) {
        uint8_t variable = 12;
        if (*p != 'm') {
            const int channel = *p == 'r' ? 0 : *p == 'g' ? 1 : 2;
            // The digit is the endpoint and the letter the channel, three channels to an endpoint.
            variable = uint8_t((p[1] - '0') * 3 + channel);
            ++p;
        }
        p += 2; // the name's last letter and '['
        int a = 0, b = 0;
        while (*p >= '0' && *p <= '9')
            a = a * 10 + (*p++ - '0');
        // A single bit such as g2[4] has no colon and is a range from 4 to 4.
        b = a;
        if (*p == ':') {
            ++p;
            b = 0;
            while (*p >= '0' && *p <= '9')
                b = b * 10 + (*p++ - '0');
        }
        ++p; // ']'
        if (*p == ',')
            ++p;
        if (a >= b)
            for (int bit = b; bit <= a; ++bit)
                layout.Bits.push_back({variable, uint8_t(bit)});
        else
            for (int bit = b; bit >= a; --bit)
                layout.Bits.push_back({variable, uint8_t(bit)});
    }
    return layout;
}

// Reads the low Bits bits as two's complement: with 5 bits 15 stays 15, 16 becomes -16 and 31
// becomes -1. Value must have no bits above them.
int SignExtend(int Value, int Bits) { return (Value & (1 << (Bits - 1))) ? Value - (1 << Bits) : Value; }

// Spreads an endpoint of the given width over 0 to 0xFFFF. The ends are set apart because the
// formula misses them: with 10 bits it would give 32 for 0 and 65504 for 1023. In between, 1
// becomes 49152 >> 9 = 96.
int UnquantizeUnsigned(int X, int Bits)
{
    if (Bits >= 15)
        return X;
    if (X == 0)
        return 0;
    if (X == (1 << Bits) - 1)
        return 0xFFFF;
    return ((X << 15) + 0x4000) >> (Bits - 1);
}

} // namespace

// Decodes one unsigned BC6H block to 16 RGB texels of half-float bits. The header is gathered bit
// by bit from the parsed layout, then the endpoints are rebuilt, widened and blended.
void DecodeBc6hBlock(const uint8_t *Block, uint16_t Texels[48])
{
    // Parsed once, on the first call, and kept in the order of Bc6Modes so that one index serves
    // both.
    static const std::vector<TBc6Layout> layouts = [] {
        std::vector<TBc6Layout> all;
        for (const TBc6Mode &mode : Bc6Modes)
            all.push_back(ParseLayout(mode.Layout));
        return all;
    }();
    const int low2 = Block[0] & 3;
    // Low bits 0 or 1 are a complete mode number; with 2 or 3 the number takes five bits, so a
    // first byte of 0x2F means mode 15.
    const int number = low2 < 2 ? low2 : Block[0] & 31;
    int which = -1;
    for (size_t i = 0; i < std::size(Bc6Modes); ++i)
        if (Bc6Modes[i].Number == number)
            which = int(i);
    // The numbers 19, 23, 27 and 31 are not in the table; such a block comes out black.
    if (which < 0) {
        std::memset(Texels, 0, 48 * sizeof(uint16_t));
        return;
    }
    const TBc6Mode &mode = Bc6Modes[which];
    TBits bits(Block);
    int value[12] = {};
    // The mode's own bits are read too, to move the position past them, but are not kept.
    for (const auto &[variable, bit] : layouts[size_t(which)].Bits) {
        const int b = int(bits.Read(1));
        if (variable < 12)
            value[variable] |= b << bit;
    }
    const int subsets = mode.PartitionBits ? 2 : 1;
    const int partition = int(bits.Read(mode.PartitionBits));
    const int endpoints = subsets * 2;
    const int mask = (1 << mode.EndpointBits) - 1;
    // Each difference is taken from the first endpoint, not the one before, and the sum wraps at
    // the endpoint's width: with 10 bits 1020 + 7 gives 3. This must precede the widening, since
    // the differences count in stored steps.
    if (mode.Transformed)
        for (int e = 1; e < endpoints; ++e)
            for (int ch = 0; ch < 3; ++ch)
                value[e * 3 + ch] = (value[ch] + SignExtend(value[e * 3 + ch], mode.Delta[ch])) & mask;
    for (int e = 0; e < endpoints; ++e)
        for (int ch = 0; ch < 3; ++ch)
            value[e * 3 + ch] = UnquantizeUnsigned(value[e * 3 + ch], mode.EndpointBits);
    const int indexBits = subsets == 2 ? 3 : 4;
    const uint8_t *weights = WeightsFor(indexBits);
    for (int i = 0; i < 16; ++i) {
        const int index = int(bits.Read(indexBits - (IsAnchor(subsets, partition, i) ? 1 : 0)));
        const int s = SubsetOf(subsets, partition, i);
        for (int ch = 0; ch < 3; ++ch) {
            // A subset owns six values, first endpoint then second, so subset 1 blends values 6 to
            // 8 with 9 to 11.
            const int v = Interpolate(value[s * 6 + ch], value[s * 6 + 3 + ch], weights[index]);
            // Scales to the bits of a half float. The largest value, 65535, gives 31743 = 0x7BFF,
            // the largest finite half, so infinity and NaN cannot come out.
            Texels[3 * i + ch] = uint16_t((v * 31) >> 6);
        }
    }
}

size_t BlockBytes(TBlockFormat Format)
{
    return Format == bfBc1 || Format == bfBc1Alpha || Format == bfBc4 ? 8 : 16;
}

// The format an image must have for DecodeBlockLevel, which copies as many bytes of each decoded
// texel as the image's pixel holds.
TPixelFormat DecodedFormat(TBlockFormat Format)
{
    switch (Format) {
    case bfBc6h: return {false, stHalf};
    case bfBc1:
    case bfBc4:
    case bfBc5: return Rgb8;
    default: return Rgba8;
    }
}

const char *BlockFormatName(TBlockFormat Format)
{
    switch (Format) {
    case bfBc1:
    case bfBc1Alpha: return "BC1";
    case bfBc2: return "BC2";
    case bfBc3: return "BC3";
    case bfBc4: return "BC4";
    case bfBc5: return "BC5";
    case bfBc6h: return "BC6H";
    case bfBc7: return "BC7";
    }
    // Reached just for a value outside the enumeration.
    return "";
}

// Writes 16 RGBA texels row by row, four bytes each whatever the format, so the caller drops the
// alpha where the image has none.
void DecodeBlockRgba8(TBlockFormat Format, const uint8_t *Block, uint8_t Texels[64])
{
    switch (Format) {
    // The opaque kind drops the alpha (its transparent texel stays black).
    case bfBc1:
    case bfBc1Alpha: DecodeColours(Block, true, Texels); break;
    case bfBc2:
        // Colour is in the second half of the block. It is decoded first because it sets each
        // alpha to 255, which the real alpha then replaces.
        DecodeColours(Block + 8, false, Texels);
        for (int i = 0; i < 16; ++i) {
            // Two texels share a byte, the even one in the low half. Multiplying by 17 repeats the
            // 4 bits: 15 gives 255, 8 gives 136.
            const int a = (Block[i / 2] >> (4 * (i & 1))) & 15;
            Texels[4 * i + 3] = uint8_t(a * 17);
        }
        break;
    case bfBc3:
        // As in BC2, the colours must come before the ramp that overwrites their alpha.
        DecodeColours(Block + 8, false, Texels);
        DecodeRamp(Block, Texels + 3, 4);
        break;
    case bfBc4:
        DecodeRamp(Block, Texels, 4);
        for (int i = 0; i < 16; ++i) {
            // The one channel is copied to green and blue, so it shows as grey.
            Texels[4 * i + 1] = Texels[4 * i + 2] = Texels[4 * i];
            Texels[4 * i + 3] = 255;
        }
        break;
    case bfBc5:
        DecodeRamp(Block, Texels, 4);
        // The second half of the block is the green channel; blue has no data and is set to 0.
        DecodeRamp(Block + 8, Texels + 1, 4);
        for (int i = 0; i < 16; ++i) {
            Texels[4 * i + 2] = 0;
            Texels[4 * i + 3] = 255;
        }
        break;
    case bfBc7: DecodeBc7(Block, Texels); break;
    // BC6H does not fit 8 bits and goes through DecodeBc6hBlock; here it gives zeros.
    case bfBc6h: std::memset(Texels, 0, 64); break;
    }
}

// Partial blocks count as whole: 5 by 2 in BC1 takes 2 * 1 * 8 = 16 bytes. The result is 0 for an
// empty level and also when the size passes 64 bits, as 2^30 by 2^30 blocks of 16 bytes would.
uint64_t BlockLevelBytes(TBlockFormat Format, uint32_t Width, uint32_t Height)
{
    const uint64_t blocks = ((uint64_t(Width) + 3) / 4) * ((uint64_t(Height) + 3) / 4);
    return blocks > UINT64_MAX / BlockBytes(Format) ? 0 : blocks * BlockBytes(Format);
}

// Decodes a level stored block row by block row. Data must hold BlockLevelBytes bytes, and Image
// must be at least Width by Height in the format DecodedFormat names.
void DecodeBlockLevel(TBlockFormat Format, const uint8_t *Data, uint32_t Width, uint32_t Height, TPixelImage &Image)
{
    const size_t blockBytes = BlockBytes(Format);
    const size_t bpp = Image.BytesPerPixel();
    const uint32_t across = (Width + 3) / 4;
    for (uint32_t by = 0; by < (Height + 3) / 4; ++by)
        for (uint32_t bx = 0; bx < across; ++bx) {
            const uint8_t *block = Data + (size_t(by) * across + bx) * blockBytes;
            // Room for 128 bytes, of which BC6H uses 96 and the others 64. The alignment lets the
            // buffer be written as 16-bit values.
            alignas(8) uint8_t texels[64 * 2];
            if (Format == bfBc6h)
                DecodeBc6hBlock(block, reinterpret_cast<uint16_t *>(texels));
            else
                DecodeBlockRgba8(Format, block, texels);
            const size_t texelBytes = Format == bfBc6h ? 6 : 4;
            // Texels beyond the edge are decoded but not copied: at width 5 the second block gives
            // just its first column.
            for (uint32_t y = 0; y < 4 && by * 4 + y < Height; ++y)
                for (uint32_t x = 0; x < 4 && bx * 4 + x < Width; ++x)
                    std::memcpy(Image.Row(by * 4 + y) + size_t(bx * 4 + x) * bpp, texels + (y * 4 + x) * texelBytes,
                                bpp);
        }
}
