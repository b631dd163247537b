// Writes the fuzzers' seed corpus into the folder named on the command line:
// one small bitmap file of each kind the picture reader takes, and for the
// picture decoders' fuzzer a TGA of several kinds, a Radiance picture and
// 16-bit TIFFs, each after the byte that picks its type.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/BmpFile.h"
#include "support/GpuTextureFiles.h"
#include "support/PictureWriters.h"

namespace {

// Builds one bitmap description with made-up palette and pixels. The generator is seeded from
// bits, width and height, so 8 bits at 5 by 3 starts from 1048 + 85 + 3 = 1136. Each run therefore
// gives the same data, and seeds that differ only in header or row order carry the same pixels.
TBmpLayout Layout(int bits, int width, int height, TBmpLayout::THeader header, TBmpLayout::TCompression compression,
              bool topDown = false)
{
    TBmpLayout layout(bits, width, height, header, compression, topDown);
    uint32_t state = uint32_t(bits * 131 + width * 17 + height);
    // The shift drops the low 8 bits, which repeat with short periods in a generator taken modulo
    // a power of two, and leaves values below 2^24.
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // Indexed depths need a colour for each possible index: 2 entries at 1 bit, 256 at 8.
    if (bits <= 8) {
        for (uint32_t i = 0; i < (1u << bits); ++i)
            layout.Palette.push_back(next() & 0xFFFFFF);
    }
    // Pixel 1 copies pixel 0, and pixels 5 and 6 copy pixel 4. The test i > 0 keeps back() off the
    // empty vector.
    for (int i = 0; i < width * height; ++i) {
        // Runs of equal values now and then, so run-length data has both modes.
        const uint32_t value = (i % 5 < 2 && i > 0) ? layout.Pixels.back() : next();
        // The remainder keeps an index inside the palette. A copied value is already reduced, so
        // the run survives it.
        layout.Pixels.push_back(bits <= 8 ? value % (1u << bits) : value);
    }
    return layout;
}

// A little-endian TIFF of 16-bit samples, RGB or RGBA (unassociated
// alpha), uncompressed in one strip.
std::vector<uint8_t> EncodeTiff16(uint32_t width, uint32_t height, bool alpha)
{
    const uint16_t samples = alpha ? 4 : 3;
    // The last four header bytes are the directory's offset, left at zero until its place is
    // known.
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    // Appends the low bytes of v, lowest first, the order that the II mark announces.
    const auto put = [&out](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    const uint32_t stripAt = uint32_t(out.size()), stripBytes = width * height * samples * 2;
    // Samples are cut to 16 bits. The step 4099 is 0x1003, so both bytes change from one sample to
    // the next.
    for (uint32_t i = 0; i < width * height * samples; ++i)
        put(i * 4099u + 17u, 2);
    // Three or four 16-bit sizes take 6 or 8 bytes, more than an entry's 4-byte value field, so
    // they stand here and the entry holds their offset.
    const uint32_t bitsAt = uint32_t(out.size());
    for (int i = 0; i < samples; ++i)
        put(16, 2);
    const uint32_t ifd = uint32_t(out.size());
    // For 3 by 2 RGB the strip fills bytes 8 to 43, the sizes 44 to 49, and the directory starts
    // at 50. All data before it comes in 2-byte units, so the offset stays even, as TIFF requires.
    out[4] = uint8_t(ifd), out[5] = uint8_t(ifd >> 8), out[6] = uint8_t(ifd >> 16), out[7] = uint8_t(ifd >> 24);
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    // TIFF wants entries in rising tag order, so a new one belongs at its sorted place. A 16-bit
    // value written as 4 little-endian bytes lands in the first two, where a reader expects it.
    std::vector<TEntry> entries = {
        {256, 4, 1, width},    {257, 4, 1, height}, {258, 3, samples, bitsAt}, {259, 3, 1, 1},
        {262, 3, 1, 2},        {273, 4, 1, stripAt}, {277, 3, 1, samples},     {278, 4, 1, height},
        {279, 4, 1, stripBytes}, {284, 3, 1, 1},
    };
    // Tag 338 is above 284, so appending it keeps the order.
    if (alpha)
        entries.push_back({338, 3, 1, 2});
    put(entries.size(), 2);
    for (const TEntry &e : entries) {
        put(e.Tag, 2);
        put(e.Type, 2);
        put(e.Count, 4);
        put(e.Value, 4);
    }
    // A zero offset ends the chain of directories.
    put(0, 4);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const struct {
        const char *Name;
        TBmpLayout Layout;
    } seeds[] = {
        {"mono", Layout(1, 13, 3, TBmpLayout::Info, TBmpLayout::Plain)},
        {"nibbles", Layout(4, 7, 3, TBmpLayout::Info, TBmpLayout::Plain)},
        {"bytes", Layout(8, 5, 3, TBmpLayout::Info, TBmpLayout::Plain)},
        {"bytes_top_down", Layout(8, 5, 3, TBmpLayout::Info, TBmpLayout::Plain, true)},
        {"bytes_core", Layout(8, 4, 2, TBmpLayout::Core, TBmpLayout::Plain)},
        {"bytes_v5", Layout(8, 4, 2, TBmpLayout::V5, TBmpLayout::Plain)},
        {"rle8", Layout(8, 12, 4, TBmpLayout::Info, TBmpLayout::RunLength)},
        {"rle4", Layout(4, 12, 4, TBmpLayout::Info, TBmpLayout::RunLength)},
        {"rgb555", Layout(16, 5, 3, TBmpLayout::Info, TBmpLayout::Plain)},
        {"rgb24", Layout(24, 5, 3, TBmpLayout::Info, TBmpLayout::Plain)},
        {"rgb24_core", Layout(24, 3, 2, TBmpLayout::Core, TBmpLayout::Plain)},
        {"rgb24_v4", Layout(24, 3, 2, TBmpLayout::V4, TBmpLayout::Plain)},
        {"xrgb32", Layout(32, 4, 2, TBmpLayout::Info, TBmpLayout::Plain)},
        {"argb32_fields", Layout(32, 4, 2, TBmpLayout::Info, TBmpLayout::BitFields)},
        {"argb32_v5", Layout(32, 4, 2, TBmpLayout::V5, TBmpLayout::BitFields, true)},
    };
    // Gives each texel of these small pictures its own value: (1, 0) gives 40 * 0x01030507 =
    // 0x2878C918, with a different number in each byte.
    const auto colour = [](int x, int y) { return uint32_t(x * 40 + y) * 0x01030507u; };
    // Puts the type byte before the file: 0 for DDS and KTX2, 1 for TGA, 2 for Radiance, 4 for
    // TIFF. The string carries its length, so a leading zero byte does not cut it short.
    const auto picture = [](uint8_t type, const std::vector<uint8_t> &bytes) {
        std::string out(1, char(type));
        out.append(bytes.begin(), bytes.end());
        return out;
    };
    std::vector<std::pair<std::string, std::string>> pictures = {
        {"tga24", picture(1, EncodeTga(4, 2, {2, 24, false, false, false}, colour))},
        {"tga32_rle_footer", picture(1, EncodeTga(4, 2, {2, 32, true, true, true}, colour))},
        {"tga16_rle", picture(1, EncodeTga(4, 2, {2, 16, true, false, false}, colour))},
        {"tga_grey_rle", picture(1, EncodeTga(4, 2, {3, 8, true, false, false}, colour))},
        {"tga_mapped", picture(1, EncodeTga(4, 2, {1, 24, false, false, false}, colour))},
        {"radiance", picture(2, EncodeHdr(4, 2, 130, colour))},
        {"tiff16_rgb", picture(4, EncodeTiff16(3, 2, false))},
        {"tiff16_rgba", picture(4, EncodeTiff16(2, 3, true))},
    };
    // GPU texture files: block and plain texels, several levels, both
    // readers' headers and a Zstandard level.
    {
        // The first field is a one above mode zeros, the prefix by which DecodeBc7 finds the mode.
        // The four fields after it add 120 bits, so even mode 7, with 8 prefix bits, would fill
        // exactly 128.
        const auto block = [](int mode) {
            TBlockBits bits;
            bits.Put(1u << mode, mode + 1);
            for (int i = 0; i < 4; ++i)
                bits.Put(0x9E3779B9u * uint32_t(i + mode), 30);
            return bits.Bytes;
        };
        // A full chain for 8 by 8 has the levels 8, 4, 2 and 1. The first file stops at 2, and its
        // 2 by 2 level still takes a whole block.
        TDdsLayout bc7;
        bc7.Width = bc7.Height = 8;
        bc7.Dxgi = 98;
        pictures.push_back({"dds_bc7_levels", picture(0, WriteDds(bc7, {RepeatBlock(block(1), 8, 8),
                                                                         RepeatBlock(block(6), 4, 4),
                                                                         RepeatBlock(block(5), 2, 2)}))});
        // A full chain, which goes on to the texture as stored.
        pictures.push_back({"dds_bc7_chain", picture(0, WriteDds(bc7, {RepeatBlock(block(6), 8, 8),
                                                                        RepeatBlock(block(1), 4, 4), block(5),
                                                                        block(6)}))});
        TDdsLayout dxt5;
        dxt5.FourCC = "DXT5";
        pictures.push_back({"dds_dxt5", picture(0, WriteDds(dxt5, {block(3)}))});
        TDdsLayout bgra;
        // Without a four-character code the masks describe the texel: red in byte 2, green in 1,
        // blue in 0, alpha in 3. Four texels of 4 bytes make the 16 bytes of data.
        bgra.FourCC.clear();
        bgra.Width = bgra.Height = 2;
        bgra.BitCount = 32;
        bgra.Masks[0] = 0xFF0000;
        bgra.Masks[1] = 0xFF00;
        bgra.Masks[2] = 0xFF;
        bgra.Masks[3] = 0xFF000000;
        bgra.AlphaPixels = true;
        pictures.push_back({"dds_bgra", picture(0, WriteDds(bgra, {std::vector<uint8_t>(16, 0x80)}))});
        TKtxLayout bc1;
        bc1.VkFormat = 131;
        bc1.Width = bc1.Height = 8;
        bc1.Scheme = 2;
        bc1.Orientation = "ru";
        pictures.push_back({"ktx_bc1_zstd", picture(0, WriteKtx2(bc1, {RepeatBlock(SolidBc1Block(0xF81F), 8, 8),
                                                                         RepeatBlock(SolidBc1Block(0x07E0), 4, 4)}))});
        // The layout is reused with its format, size and scheme; this time the orientation is
        // empty and all four levels are given. Each level has its own RGB565 colour: magenta,
        // green, blue, white.
        bc1.Orientation.clear();
        pictures.push_back({"ktx_bc1_zstd_chain",
                            picture(0, WriteKtx2(bc1, {RepeatBlock(SolidBc1Block(0xF81F), 8, 8),
                                                       SolidBc1Block(0x07E0), SolidBc1Block(0x001F),
                                                       SolidBc1Block(0xFFFF)}))});
        TKtxLayout bc6;
        bc6.VkFormat = 143;
        pictures.push_back({"ktx_bc6h", picture(0, WriteKtx2(bc6, {block(3)}))});
        TKtxLayout wide;
        wide.VkFormat = 91;
        // Four texels of four 16-bit channels make 32 bytes.
        wide.Width = wide.Height = 2;
        pictures.push_back({"ktx_rgba16", picture(0, WriteKtx2(wide, {std::vector<uint8_t>(32, 0x41)}))});
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto &seed : seeds)
        files.emplace_back(std::string(seed.Name) + ".bmp", EncodeBmp(seed.Layout));
    for (const auto &[name, bytes] : pictures)
        files.emplace_back("picture_" + name, bytes);
    for (const auto &[name, bytes] : files) {
        const std::string path = std::string(argv[1]) + "/" + name;
        // Opening for writing replaces an older seed of the same name but does not create the
        // folder, which must exist.
        std::FILE *file = std::fopen(path.c_str(), "wb");
        bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Buffered bytes may reach the disk only on closing, so a full disk can show up here
        // first. The file is closed even after a short write.
        if (file && std::fclose(file) != 0)
            written = false;
        // The first failure ends the run; files written before it stay in the folder.
        if (!written) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
