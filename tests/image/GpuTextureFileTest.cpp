// The DDS and KTX 2.0 readers through the intake's decode: formats, the file's own levels, the
// orientation key, and every kind of bad or refused file with the words the user reads.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "app/intake/ImageIntake.h"
#include "app/intake/PictureProblem.h"
#include "image/BlockDecode.h"
#include "image/StoredBlocks.h"
#include "support/GpuTextureFiles.h"

namespace {

// Builds DDS and KTX 2.0 files in memory, decodes them through the intake and checks what comes
// back. A test describes a header in a TDdsLayout or TKtxLayout, has WriteDds or WriteKtx2 join it
// to the level data, and passes the bytes to DecodeBytes. For good files it compares the status,
// the format name, the texels, the file's smaller levels and the stored blocks; for bad ones, the
// exact text of PictureProblem. The tests share no state, and the table-driven ones name the
// current row with SCOPED_TRACE, so a failure says which file it was.
TIntakeResult DecodeBytes(std::vector<uint8_t> Bytes)
{
    TIntakeSource source;
    source.Bytes = std::move(Bytes);
    // Stays false for the whole call, so no result in these tests comes from a cancelled decode.
    const std::atomic<bool> cancel{false};
    return CImageIntake::Decode(std::move(source), 16384, cancel);
}

// Gives 255 for alpha when the image has none, so callers compare four values whatever the format.
// It reads one byte for each channel, so it suits 8-bit images only; the sixteen-bit test reads
// the image memory itself.
std::array<int, 4> Pixel(const TPixelImage &Image, uint32_t X, uint32_t Y)
{
    const uint8_t *p = Image.Data() + Image.RowBytes() * Y + Image.BytesPerPixel() * X;
    return {p[0], p[1], p[2], Image.HasAlpha() ? p[3] : 255};
}

// RGB565 of pure colours and what they expand to.
constexpr uint16_t Red565 = 0xF800, Green565 = 0x07E0, Blue565 = 0x001F, White565 = 0xFFFF;

// A 16 x 16 BC1 texture whose levels are each one colour of Colours, one
// level for each colour given.
std::vector<uint8_t> ColouredLevels(const std::vector<uint16_t> &Colours, bool Ktx)
{
    std::vector<std::vector<uint8_t>> levels;
    // Level i has sides of 16 >> i: 16, 8, 4, 2 and 1 for five colours. A sixth colour would give
    // a side of 0, so five is the limit. The 2 and 1 texel levels still take one whole BC1 block.
    for (size_t i = 0; i < Colours.size(); ++i)
        levels.push_back(RepeatBlock(SolidBc1Block(Colours[i]), 16 >> i, 16 >> i));
    if (Ktx) {
        TKtxLayout layout;
        // The code that the format table further down pairs with bfBc1. The DDS branch sets no
        // format and relies on the layout's default being BC1 too.
        layout.VkFormat = 131;
        layout.Width = layout.Height = 16;
        return WriteKtx2(layout, levels);
    }
    TDdsLayout layout;
    layout.Width = layout.Height = 16;
    return WriteDds(layout, levels);
}

// Level 0 of the file becomes Image and the rest go to FileLevels, so FileLevels[k] is level k + 1
// of the file. Each level has its own colour, which shows a level that lands in the wrong place.
// Pure 565 colours expand to exactly 0 or 255, so the comparisons need no tolerance.
TEST(GpuTextureFileTest, FileLevelsAreKeptAndAShortChainIsLeftToBuild)
{
    for (const bool ktx : {false, true}) {
        SCOPED_TRACE(ktx ? "KTX 2.0" : "DDS");
        // Five levels: the full chain of 16 x 16.
        TIntakeResult full = DecodeBytes(ColouredLevels({Red565, Green565, Blue565, White565, Red565}, ktx));
        ASSERT_EQ(full.Status, isOk) << PictureProblem(full, poFile);
        EXPECT_EQ(full.StoredFormat, "BC1 + file mipmaps");
        EXPECT_EQ(Pixel(full.Image, 5, 9), (std::array<int, 4>{255, 0, 0, 255}));
        // Has to stop the test on failure, because the lines below index into the vector.
        ASSERT_EQ(full.FileLevels.size(), 4u);
        EXPECT_EQ(full.FileLevels[0].Width(), 8u);
        // The last texel of the 8 x 8 level, so the level must be decoded to its far corner.
        EXPECT_EQ(Pixel(full.FileLevels[0], 7, 7), (std::array<int, 4>{0, 255, 0, 255}));
        EXPECT_EQ(Pixel(full.FileLevels[1], 0, 3), (std::array<int, 4>{0, 0, 255, 255}));
        // The 1 x 1 level, where (0, 0) is the only texel there is.
        EXPECT_EQ(Pixel(full.FileLevels[3], 0, 0), (std::array<int, 4>{255, 0, 0, 255}));

        // Two levels: the rest is the pipeline's to build.
        TIntakeResult partial = DecodeBytes(ColouredLevels({Red565, Green565}, ktx));
        ASSERT_EQ(partial.Status, isOk);
        ASSERT_EQ(partial.FileLevels.size(), 1u);
        EXPECT_EQ(Pixel(partial.FileLevels[0], 1, 1), (std::array<int, 4>{0, 255, 0, 255}));

        TIntakeResult single = DecodeBytes(ColouredLevels({Blue565}, ktx));
        ASSERT_EQ(single.Status, isOk);
        EXPECT_EQ(single.StoredFormat, "BC1");
        EXPECT_TRUE(single.FileLevels.empty());
    }
}

// Blocks is the pointer under test: set when the stored blocks can be used unchanged, null
// otherwise. A null pointer is no error, so every row must still decode with isOk.
TEST(GpuTextureFileTest, BlocksGoOnAsStoredOnlyForAFullChainInTheUsualOrientation)
{
    // Levels of different blocks, so that a level handed on in the wrong
    // place or cut short shows.
    std::vector<std::vector<uint8_t>> chain;
    for (int i = 0; i < 5; ++i) {
        std::vector<uint8_t> level = RepeatBlock(SolidBc1Block(uint16_t(0x1234 * (i + 1))), 16 >> i, 16 >> i);
        // Makes the blocks within a level differ as well. Level 0 is 16 blocks of 8 bytes, and
        // adding 0 to 127 shifts each block by 8 more than the one before. Any bit pattern is a
        // valid BC1 block, so the level still decodes.
        for (size_t b = 0; b < level.size(); ++b)
            level[b] = uint8_t(level[b] + b);
        chain.push_back(level);
    }
    // Sides 16, 8, 4 and 2: only the 1 x 1 level is left out, the smallest way for a chain to be
    // short.
    const std::vector<std::vector<uint8_t>> shortChain(chain.begin(), chain.begin() + 4);
    TDdsLayout dds;
    dds.Width = dds.Height = 16;
    TKtxLayout ktx;
    ktx.VkFormat = 131;
    ktx.Width = ktx.Height = 16;
    // Copied after the format and size are set, so this variant and the next differ from the plain
    // KTX file in one field each.
    TKtxLayout zstd = ktx;
    // Zstandard. The expected blocks are still those of chain, so they must be handed on inflated,
    // not as the file holds them.
    zstd.Scheme = 2;
    TKtxLayout upsideDown = ktx;
    // Columns run to the right and rows upwards. Blocks passed on unchanged would show the picture
    // upside down.
    upsideDown.Orientation = "ru";
    TDdsLayout plain;
    // Without a FourCC the bit count and masks describe the texels. At 1 x 1 a single level is
    // already the full chain, so the lack of blocks is the only reason left for a null pointer.
    plain.FourCC.clear();
    plain.Width = plain.Height = 1;
    plain.BitCount = 32;
    plain.Masks[0] = 0xFF;
    plain.Masks[1] = 0xFF00;
    plain.Masks[2] = 0xFF0000;
    const struct {
        const char *Name;
        std::vector<uint8_t> Bytes;
        bool Stored;
    } cases[] = {
        {"DDS, full chain", WriteDds(dds, chain), true},
        {"KTX 2.0, full chain", WriteKtx2(ktx, chain), true},
        {"KTX 2.0 Zstandard, full chain", WriteKtx2(zstd, chain), true},
        {"DDS, a level short", WriteDds(dds, shortChain), false},
        {"DDS, level 0 alone", WriteDds(dds, {chain[0]}), false},
        {"KTX 2.0 stored bottom row first", WriteKtx2(upsideDown, chain), false},
        {"DDS, plain texels", WriteDds(plain, {std::vector<uint8_t>(4, 9)}), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TIntakeResult result = DecodeBytes(c.Bytes);
        ASSERT_EQ(result.Status, isOk) << PictureProblem(result, poFile);
        // Stops the test on a mismatch, since the checks below dereference the pointer.
        ASSERT_EQ(result.Blocks != nullptr, c.Stored);
        if (!c.Stored)
            continue;
        EXPECT_EQ(result.Blocks->Format, bfBc1);
        EXPECT_EQ(result.Blocks->Width, 16u);
        EXPECT_EQ(result.Blocks->Height, 16u);
        // Levels includes level 0, unlike FileLevels: five entries here against four there.
        EXPECT_EQ(result.Blocks->Levels, chain);
        // The decoded texels stay for the seam scores and the thumbnail.
        EXPECT_FALSE(result.Image.Empty());
        EXPECT_EQ(result.FileLevels.size(), 4u);
    }
}

// The expected texels come from DecodeBlockLevel itself, so this checks that each header code
// leads to the right block format, not that the block decoder is correct.
TEST(GpuTextureFileTest, EachBlockFormatIsNamedAndDecodedFromBothHeaders)
{
    // One 4 x 4 block of random bits for each format, in each header's code
    // for it; what the reader makes of it is the block decoded.
    struct TCase {
        const char *Container;
        uint32_t Code; // DXGI or VkFormat; 0 with a FourCC
        const char *FourCC;
        TBlockFormat Format;
        const char *Stored;
    };
    // Both kinds of BC1 carry the same name, so StoredFormat cannot tell bfBc1 from bfBc1Alpha;
    // that is left to the checks of the decoded format and texels.
    const TCase cases[] = {
        {"dds", 0, "DXT1", bfBc1, "BC1"},    {"dds", 0, "DXT3", bfBc2, "BC2"},    {"dds", 0, "DXT5", bfBc3, "BC3"},
        {"dds", 0, "ATI1", bfBc4, "BC4"},    {"dds", 0, "ATI2", bfBc5, "BC5"},    {"dds", 71, "", bfBc1Alpha, "BC1"},
        {"dds", 74, "", bfBc2, "BC2"},       {"dds", 77, "", bfBc3, "BC3"},       {"dds", 80, "", bfBc4, "BC4"},
        {"dds", 83, "", bfBc5, "BC5"},       {"dds", 95, "", bfBc6h, "BC6H"},     {"dds", 98, "", bfBc7, "BC7"},
        {"ktx", 131, "", bfBc1, "BC1"},      {"ktx", 133, "", bfBc1Alpha, "BC1"}, {"ktx", 135, "", bfBc2, "BC2"},
        {"ktx", 137, "", bfBc3, "BC3"},      {"ktx", 139, "", bfBc4, "BC4"},      {"ktx", 141, "", bfBc5, "BC5"},
        {"ktx", 143, "", bfBc6h, "BC6H"},    {"ktx", 145, "", bfBc7, "BC7"},
    };
    uint32_t seed = 7;
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Container) + " " + std::to_string(c.Code) + c.FourCC);
        std::vector<uint8_t> block(BlockBytes(c.Format));
        // The seed is fixed, so every run sees the same blocks, and it carries over from case to
        // case. The unsigned product wraps by definition; the top byte is taken because the low
        // bits of such a generator repeat quickly.
        for (uint8_t &b : block)
            b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        std::vector<uint8_t> file;
        if (std::string(c.Container) == "dds") {
            // The size is left at the layout's default, which must be 4 x 4 for one block to be
            // the whole level; the KTX branch relies on the same.
            TDdsLayout layout;
            layout.FourCC = c.FourCC;
            layout.Dxgi = c.Code;
            file = WriteDds(layout, {block});
        } else {
            TKtxLayout layout;
            layout.VkFormat = c.Code;
            file = WriteKtx2(layout, {block});
        }
        const TIntakeResult result = DecodeBytes(file);
        ASSERT_EQ(result.Status, isOk) << PictureProblem(result, poFile);
        EXPECT_EQ(result.StoredFormat, c.Stored);
        // Comes before the memcmp for a reason: with another format the two images could differ in
        // length and the comparison could read past the end.
        ASSERT_EQ(result.Image.Format(), DecodedFormat(c.Format));
        TPixelImage expected;
        ASSERT_TRUE(expected.Allocate(4, 4, DecodedFormat(c.Format)));
        DecodeBlockLevel(c.Format, block.data(), 4, 4, expected);
        EXPECT_EQ(std::memcmp(result.Image.Data(), expected.Data(), expected.Bytes()), 0);
    }
}

TEST(GpuTextureFileTest, UncompressedLayoutsComeOutAsRgb)
{
    // One 2 x 2 picture, texels (x, y): red, green / blue, grey 0x80 with
    // alpha 0x40 where the layout has alpha.
    const uint8_t rgba[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {128, 128, 128, 64}};
    struct TCase {
        const char *Name;
        bool Ktx;
        uint32_t Format; // DXGI, VkFormat, or 0 for DDS masks
        uint32_t BitCount;
        uint32_t Masks[4];
        // Must agree with Masks by hand. In DdsMasksBgr24 the red mask 0xFF0000 is byte 2 of a
        // little-endian texel, so red has order 2, green 1 and blue 0.
        int Order[4]; // where R G B A go in a stored texel (-1: absent)
        int Bytes;
        const char *Stored;
    };
    const TCase cases[] = {
        {"DdsMasksBgr24", false, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {2, 1, 0, -1}, 3, "BGR8"},
        {"DdsMasksBgra32", false, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {2, 1, 0, 3}, 4, "BGRA8"},
        {"DdsMasksRgba32", false, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {0, 1, 2, 3}, 4, "RGBA8"},
        {"DdsDx10Rgba", false, 28, 0, {}, {0, 1, 2, 3}, 4, "RGBA8"},
        {"DdsDx10Bgrx", false, 88, 0, {}, {2, 1, 0, -1}, 4, "BGRX8"},
        {"KtxRgb8", true, 23, 0, {}, {0, 1, 2, -1}, 3, "RGB8"},
        {"KtxBgra8", true, 44, 0, {}, {2, 1, 0, 3}, 4, "BGRA8"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Bytes that Order does not name stay 0. The unused fourth byte of BGRX is therefore 0,
        // and a reader that took it for alpha would give transparent texels instead of opaque
        // ones.
        std::vector<uint8_t> texels(size_t(c.Bytes) * 4, 0);
        for (int i = 0; i < 4; ++i)
            for (int ch = 0; ch < 4; ++ch)
                if (c.Order[ch] >= 0)
                    texels[size_t(i * c.Bytes + c.Order[ch])] = rgba[i][ch];
        std::vector<uint8_t> file;
        if (c.Ktx) {
            TKtxLayout layout;
            layout.VkFormat = c.Format;
            layout.Width = layout.Height = 2;
            file = WriteKtx2(layout, {texels});
        } else {
            TDdsLayout layout;
            layout.Width = layout.Height = 2;
            // Removes the default block code, so that the DXGI code or the masks decide the
            // layout.
            layout.FourCC.clear();
            layout.Dxgi = c.Format;
            layout.BitCount = c.BitCount;
            std::memcpy(layout.Masks, c.Masks, sizeof(c.Masks));
            // Only the mask rows with alpha set this. DdsDx10Rgba leaves it false and still
            // expects alpha, which has to come from its format code.
            layout.AlphaPixels = c.Masks[3] != 0;
            file = WriteDds(layout, {texels});
        }
        const TIntakeResult result = DecodeBytes(file);
        ASSERT_EQ(result.Status, isOk) << PictureProblem(result, poFile);
        EXPECT_EQ(result.StoredFormat, c.Stored);
        EXPECT_EQ(result.Image.HasAlpha(), c.Order[3] >= 0);
        for (int i = 0; i < 4; ++i) {
            // The 255 matches what Pixel fills in for an image without alpha: texel 3 is expected
            // as 128, 128, 128, 255 from BGR8 and with 64 from BGRA8.
            std::array<int, 4> want = {rgba[i][0], rgba[i][1], rgba[i][2], c.Order[3] >= 0 ? rgba[i][3] : 255};
            EXPECT_EQ(Pixel(result.Image, uint32_t(i % 2), uint32_t(i / 2)), want) << "texel " << i;
        }
    }
}

TEST(GpuTextureFileTest, KtxSixteenBitsZstandardAndOrientation)
{
    // 4 x 2 RGBA16: each texel's red is 0x1000 * (index + 1), stored
    // little-endian; the key says rows run bottom first and columns right
    // to left.
    std::vector<uint8_t> texels;
    for (int i = 0; i < 8; ++i)
        for (int ch = 0; ch < 4; ++ch) {
            // The largest red is 0x1000 * 8 = 0x8000, which fits in 16 bits, and all eight differ,
            // so each texel can be traced to its stored place.
            const uint16_t v = ch == 0 ? uint16_t(0x1000 * (i + 1)) : ch == 3 ? 0xFFFF : 0;
            texels.push_back(uint8_t(v));
            texels.push_back(uint8_t(v >> 8));
        }
    TKtxLayout layout;
    layout.VkFormat = 91;
    layout.Width = 4;
    layout.Height = 2;
    layout.Scheme = 2;
    layout.Orientation = "lu";
    const TIntakeResult result = DecodeBytes(WriteKtx2(layout, {texels}));
    ASSERT_EQ(result.Status, isOk) << PictureProblem(result, poFile);
    EXPECT_EQ(result.StoredFormat, "RGBA16");
    // Guards the loop below, which steps 8 bytes for each texel: four channels of two bytes.
    ASSERT_EQ(result.Image.Format(), (TPixelFormat{true, stUnorm16}));
    // Shown top-left is what was stored last.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            uint16_t red;
            std::memcpy(&red, result.Image.Data() + result.Image.RowBytes() * y + 8 * x, 2);
            // Undoes both flips. Shown (0, 0) gives 1 * 4 + 3 = 7, the last stored texel, with red
            // 0x8000; shown (3, 1) gives 0, the first, with red 0x1000.
            const uint32_t stored = (1 - y) * 4 + (3 - x);
            EXPECT_EQ(red, 0x1000 * (stored + 1)) << x << ", " << y;
        }
}

TEST(GpuTextureFileTest, BadAndRefusedFilesSayWhy)
{
    const std::vector<uint8_t> block = SolidBc1Block(Red565);
    // The change runs after the defaults, so a case can override any field. The level data is
    // passed separately and does not follow the change, which is how a header is made to disagree
    // with its data.
    const auto dds = [&](auto change, std::vector<std::vector<uint8_t>> levels) {
        TDdsLayout layout;
        layout.Width = layout.Height = 8;
        change(layout);
        return WriteDds(layout, levels);
    };
    const auto ktx = [&](auto change, std::vector<std::vector<uint8_t>> levels) {
        TKtxLayout layout;
        layout.VkFormat = 131;
        layout.Width = layout.Height = 8;
        change(layout);
        return WriteKtx2(layout, levels);
    };
    const auto same = [](auto &) {};
    const std::vector<std::vector<uint8_t>> good = {RepeatBlock(block, 8, 8)};
    // 32 bytes and 8 bytes. A full chain of 8 x 8 has four levels, so a count of 9 is impossible
    // for the size, while 4 is a legal count that runs past the data.
    const std::vector<std::vector<uint8_t>> two = {RepeatBlock(block, 8, 8), RepeatBlock(block, 4, 4)};

    struct TCase {
        const char *Name;
        std::vector<uint8_t> File;
        const char *Problem;
    };
    // Several rows also fix the order of the checks. The cube, array and volume files hold data
    // for one 8 x 8 picture only, yet must be refused for their kind, not for missing data. The
    // sides in KtxSizeThatWraps are not powers of two, yet the answer must be the invalid bitmap.
    // DdsLargerThanItsData needs 256 * 256 blocks of 8 bytes and has 32 bytes; KtxWrongLevelSize
    // needs 64 and has 32.
    std::vector<TCase> cases = {
        {"DdsCube", dds([](TDdsLayout &l) { l.Caps2 = 0x200 | 0xFC00; }, good), "Cube maps are not shown"},
        {"DdsDx10Cube", dds([](TDdsLayout &l) { l.Dxgi = 71; l.Misc = 4; }, good), "Cube maps are not shown"},
        {"DdsVolume", dds([](TDdsLayout &l) { l.Caps2 = 0x200000; l.Depth = 4; }, good), "3D textures are not shown"},
        {"DdsArray", dds([](TDdsLayout &l) { l.Dxgi = 98; l.ArraySize = 3; }, good), "Texture arrays are not shown"},
        {"DdsAstc", dds([](TDdsLayout &l) { l.Dxgi = 134; }, good), "ASTC textures are not shown"},
        {"DdsEtc", dds([](TDdsLayout &l) { l.FourCC = "ETC1"; }, good), "ETC textures are not shown"},
        {"DdsUnknown", dds([](TDdsLayout &l) { l.FourCC = "ABCD"; }, good), "The texture format ABCD is not shown"},
        {"DdsNotPowerOfTwo", dds([](TDdsLayout &l) { l.Width = 12; }, {RepeatBlock(block, 12, 8)}),
         "Bitmap size is not power of two"},
        {"DdsTruncated", [&] { auto f = dds(same, good); f.resize(f.size() - 1); return f; }(),
         "Invalid bitmap in the file"},
        {"DdsCutInHeader", [&] { auto f = dds(same, good); f.resize(100); return f; }(), "Invalid bitmap in the file"},
        {"DdsLargerThanItsData", dds([](TDdsLayout &l) { l.Width = l.Height = 1024; }, good),
         "Invalid bitmap in the file"},
        {"DdsMipsBeyondTheChain", dds([](TDdsLayout &l) { l.MipCount = 9; }, two), "Invalid bitmap in the file"},
        {"DdsMipsPastTheEnd", dds([](TDdsLayout &l) { l.MipCount = 4; }, two), "Invalid bitmap in the file"},
        {"KtxCube", ktx([](TKtxLayout &l) { l.Faces = 6; }, good), "Cube maps are not shown"},
        {"KtxArray", ktx([](TKtxLayout &l) { l.Layers = 4; }, good), "Texture arrays are not shown"},
        {"Ktx3D", ktx([](TKtxLayout &l) { l.Depth = 8; }, good), "3D textures are not shown"},
        {"KtxBasis", ktx([](TKtxLayout &l) { l.VkFormat = 0; l.Scheme = 1; }, good),
         "Basis Universal textures are not shown"},
        {"KtxAstc", ktx([](TKtxLayout &l) { l.VkFormat = 157; }, good), "ASTC textures are not shown"},
        {"KtxEtc", ktx([](TKtxLayout &l) { l.VkFormat = 147; }, good), "ETC textures are not shown"},
        {"KtxNotPowerOfTwo", ktx([](TKtxLayout &l) { l.Height = 12; }, {RepeatBlock(block, 8, 12)}),
         "Bitmap size is not power of two"},
        {"KtxWrongLevelSize", ktx([](TKtxLayout &l) { l.Width = 16; }, good), "Invalid bitmap in the file"},
        // 2^61 + 4 texels of 8 bytes: a byte count that wraps around 64
        // bits to the 32 bytes the file holds.
        {"KtxSizeThatWraps",
         ktx([](TKtxLayout &l) { l.VkFormat = 91; l.Width = 1824726041u; l.Height = 1263665316u; },
             {std::vector<uint8_t>(32, 0)}),
         "Invalid bitmap in the file"},
    };
    // A level index entry pointing past the end, and a Zstandard stream that
    // does not inflate.
    {
        std::vector<uint8_t> f = ktx(same, good);
        // The level index of a KTX 2.0 file starts at byte 80 with the 64-bit little-endian offset
        // of level 0. These two bytes make it at least 0xFFF0, far beyond this small file.
        f[80] = 0xF0;
        f[81] = 0xFF;
        cases.push_back({"KtxLevelPastTheEnd", f, "Invalid bitmap in the file"});
        // The stream cut short: its length in the index halved.
        std::vector<uint8_t> z = ktx([](TKtxLayout &l) { l.Scheme = 2; }, good);
        // Byte 88 is the low byte of the level's stored length. It holds the whole length, because
        // 32 bytes of repeated blocks compress to far fewer than 256.
        z[88] = uint8_t(z[88] / 2);
        cases.push_back({"KtxBrokenZstandard", z, "Invalid bitmap in the file"});
        std::vector<uint8_t> cut = ktx(same, good);
        // Ends the file before byte 80, so the level index is missing altogether.
        cut.resize(60);
        cases.push_back({"KtxCutInHeader", cut, "Invalid bitmap in the file"});
    }
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TIntakeResult result = DecodeBytes(c.File);
        EXPECT_NE(result.Status, isOk);
        // Compares the whole message, so a change to the wording the user reads has to be made
        // here too.
        EXPECT_EQ(PictureProblem(result, poFile), c.Problem);
    }
}

} // namespace
