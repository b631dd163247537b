// Tests of the picture readers: every bitmap variant to the right pixels, run-length skips, reader
// choice by extension, damaged and oversized files refused, icons and metafiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/Exception.h"
#include "toolkit/Picture.h"
#include "toolkit/PictureSeam.h"
#include "support/BmpFile.h"
#include "support/Image.h"
#include "support/TempFolder.h"

namespace {

// The bitmap's pixels, read the way a texture upload reads them.
TTestImage PixelsOf(const TBitmap &bitmap)
{
    TTestImage image(bitmap.Width(), bitmap.Height());
    // Four bytes a pixel with no padding between rows, the top row first.
    std::vector<uint8_t> bgrx(size_t(bitmap.Width()) * size_t(bitmap.Height()) * 4);
    // ADD_FAILURE rather than an ASSERT, since the fatal macros only work in functions returning
    // void. The caller still gets an image of the right size to compare.
    if (!bitmap.ReadBGRX32(bgrx.data(), bgrx.size())) {
        ADD_FAILURE() << "pixels not readable";
        return image;
    }
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            // The bytes lie in the order blue, green, red, unused: 56 34 12 00 becomes 0x123456.
            const uint8_t *p = &bgrx[(size_t(y) * size_t(image.Width) + size_t(x)) * 4];
            image.SetRgb(x, y, uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    return image;
}

// What the file's pixels should look like: palette colours for indices,
// 5-bit channels widened by a shift of 3, alpha dropped.
TTestImage ExpectedPixels(const TBmpLayout &layout)
{
    TTestImage image(layout.Width, layout.Height);
    for (int y = 0; y < layout.Height; ++y)
        for (int x = 0; x < layout.Width; ++x) {
            // Layout.Pixels holds the top row first whatever the row order in the file, so no flip
            // is needed here. For up to 8 bits the value is a palette index, otherwise a colour.
            uint32_t v = layout.Pixels[size_t(y) * size_t(layout.Width) + size_t(x)];
            if (layout.Bits <= 8)
                v = layout.Palette[v];
            else if (layout.Bits == 16)
                v &= 0xF8F8F8;
            image.SetRgb(x, y, v & 0xFFFFFF);
        }
    return image;
}

// A test pattern: no two neighbouring rows or columns alike, so a flipped,
// shifted or mirrored decode shows.
std::vector<uint32_t> Indices(int width, int height, uint32_t count)
{
    // The remainder keeps each value a valid palette index. For x = 1, y = 2 the sum is 3 + 14 + 2
    // = 19, which gives index 3 with 16 colours and 19 with 256.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(x * 3 + y * 7 + (x * y) % 5) % count;
    return pixels;
}

// Repeatable pseudo-random colours: the fixed start value gives the same pixels in every run.
// alphaSeed is only a switch; any value but 0 fills the top byte as well. The colours are the same
// either way, so alpha that leaks into the result shows up as a mismatch.
std::vector<uint32_t> Colours(int width, int height, uint32_t alphaSeed = 0)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    uint32_t state = 12345;
    for (auto &p : pixels) {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The upper 24 bits
        // become the colour and the low 8 the alpha.
        state = state * 1664525u + 1013904223u;
        p = (state >> 8) & 0xFFFFFF;
        if (alphaSeed)
            p |= (state & 0xFF) << 24;
    }
    return pixels;
}

// The factors 37, 91 and 53 are odd, so within 256 entries no channel value repeats and a wrong
// index always gives a wrong colour. Entry 0 is 0x0B05C8 and entry 1 is 0x3060FD.
std::vector<uint32_t> Palette(uint32_t count)
{
    std::vector<uint32_t> palette(count);
    for (uint32_t i = 0; i < count; ++i)
        palette[i] = ((i * 37 + 11) % 256) << 16 | ((i * 91 + 5) % 256) << 8 | ((i * 53 + 200) % 256);
    return palette;
}

// One file to decode. Name serves as test name, file name and image name, so it must be unique and
// hold only letters, digits and underscores.
struct TVariant {
    const char *Name;
    TBmpLayout Layout;
};

// A layout with a full palette, 1 << bits entries, and indices that stay inside it: 2 colours for
// 1 bit, 16 for 4, 256 for 8.
TBmpLayout Indexed(int bits, int width, int height, TBmpLayout::THeader header = TBmpLayout::Info,
                 TBmpLayout::TCompression compression = TBmpLayout::Plain, bool topDown = false)
{
    TBmpLayout layout(bits, width, height, header, compression, topDown);
    layout.Palette = Palette(1u << bits);
    layout.Pixels = Indices(width, height, 1u << bits);
    return layout;
}

// A layout whose pixels are colours themselves. The comparison passes 1 or 0 as alphaSeed, so only
// bit-field layouts get alpha values, which the decoder is expected to drop.
TBmpLayout Direct(int bits, int width, int height, TBmpLayout::THeader header = TBmpLayout::Info,
                TBmpLayout::TCompression compression = TBmpLayout::Plain, bool topDown = false)
{
    TBmpLayout layout(bits, width, height, header, compression, topDown);
    layout.Pixels = Colours(width, height, compression == TBmpLayout::BitFields);
    return layout;
}

// Long runs, so that run-length data has encoded runs as well as literals.
TBmpLayout Banded(int bits, int width, int height)
{
    // The left half of each row is one index, 1, 2 or 3 by turns, and the right half keeps the
    // changing pattern. At a width of 40 that is a run of 20 equal pixels followed by 20 mixed
    // ones.
    TBmpLayout layout = Indexed(bits, width, height, TBmpLayout::Info, TBmpLayout::RunLength);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < width / 2)
                layout.Pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(y % 3 + 1);
    return layout;
}

TBmpLayout BlackIsOne()
{
    // Index 0 is the brighter colour: readers that normalise monochrome
    // bitmaps to "0 is black" must keep the colours where they are.
    TBmpLayout layout = Indexed(1, 13, 5);
    // Replaces the generated palette, in which entry 0 is the darker of the two.
    layout.Palette = {0xF0E0D0, 0x102030};
    return layout;
}

class PictureVariant : public testing::TestWithParam<TVariant> {};

// Encodes the layout, writes it to a file, loads it through TPicture and compares the result with
// pixels worked out straight from the layout. The size assertions come first, so that a wrong size
// is reported as such.
TEST_P(PictureVariant, DecodesToTheRightPixelsTopRowFirst)
{
    const TVariant &variant = GetParam();
    TTempFolder folder;
    const std::string path = folder.Write(std::string(variant.Name) + ".bmp", EncodeBmp(variant.Layout));
    TPicture picture;
    ASSERT_NO_THROW(picture.LoadFromFile(path.c_str()));
    TBitmap *bitmap = picture.Bitmap();
    ASSERT_EQ(bitmap->Width(), variant.Layout.Width);
    ASSERT_EQ(bitmap->Height(), variant.Layout.Height);
    EXPECT_TRUE(ImagesMatch(std::string("bmp_") + variant.Name, ExpectedPixels(variant.Layout), PixelsOf(*bitmap)));
}

// Varies one thing at a time: depth, header kind, row order and compression. The odd widths force
// row padding, as 9 pixels of 16 bits take 18 bytes, padded to 20, and 11 pixels of 4 bits take 6,
// padded to 8. The lambda at the end turns Name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Bitmaps, PictureVariant,
    testing::Values(TVariant{"mono", Indexed(1, 37, 9)},                 // rows of 5 bytes, padded to 8
                    TVariant{"mono_bright_zero", BlackIsOne()},
                    TVariant{"nibbles", Indexed(4, 11, 6)},
                    TVariant{"bytes", Indexed(8, 13, 7)},
                    TVariant{"bytes_top_down", Indexed(8, 13, 7, TBmpLayout::Info, TBmpLayout::Plain, true)},
                    TVariant{"bytes_core_header", Indexed(8, 6, 4, TBmpLayout::Core)},
                    TVariant{"bytes_v5_header", Indexed(8, 6, 4, TBmpLayout::V5)},
                    TVariant{"rle8", Indexed(8, 21, 6, TBmpLayout::Info, TBmpLayout::RunLength)},
                    TVariant{"rle8_runs", Banded(8, 40, 5)},
                    TVariant{"rle4", Banded(4, 17, 5)},
                    TVariant{"rgb555", Direct(16, 9, 5)},
                    TVariant{"rgb24", Direct(24, 7, 5)},                 // 21-byte rows, padded to 24
                    TVariant{"rgb24_top_down", Direct(24, 7, 5, TBmpLayout::Info, TBmpLayout::Plain, true)},
                    TVariant{"rgb24_core_header", Direct(24, 5, 3, TBmpLayout::Core)},
                    TVariant{"rgb24_v4_header", Direct(24, 5, 3, TBmpLayout::V4)},
                    TVariant{"xrgb32", Direct(32, 6, 4)},
                    TVariant{"argb32_fields", Direct(32, 6, 4, TBmpLayout::Info, TBmpLayout::BitFields)},
                    TVariant{"argb32_v5", Direct(32, 6, 4, TBmpLayout::V5, TBmpLayout::BitFields)}),
    [](const testing::TestParamInfo<TVariant> &info) { return std::string(info.param.Name); });

TEST(Picture, RunLengthPixelsThatTheDataSkipsTakeColourZero)
{
    // Two rows of four: the bottom row has two pixels of index 1, then the
    // picture ends; the rest is never written by the data.
    TBmpLayout layout = Indexed(8, 4, 2);
    // Two colours instead of 256; entry 0 is the one that skipped pixels must show.
    layout.Palette = {0x102030, 0xFF0000};
    std::string file = EncodeBmp(layout);
    // File header, info header and two palette entries of 4 bytes: 62. Cutting the file there
    // drops the plain rows, and the run-length data takes their place.
    const std::size_t dataStart = 14 + 40 + 2 * 4;
    file.resize(dataStart);
    // 02 01 is a run of two pixels of index 1, and 00 01 ends the bitmap. The length 4 is given
    // because the zero byte would otherwise end the string early.
    file += std::string("\x02\x01\x00\x01", 4);
    // Offset 16 of the info header is the compression field. The layout was encoded as plain, so
    // it has to be changed by hand.
    BmpFile::Put32(file, 14 + 16, 1); // RLE8
    TTempFolder folder;
    const std::string path = folder.Write("skips.bmp", file);
    TPicture picture;
    ASSERT_NO_THROW(picture.LoadFromFile(path.c_str()));
    // Everything starts as colour 0. The data begins with the bottom row, so the two written
    // pixels are at y = 1.
    TTestImage expected(4, 2, 0x102030);
    expected.SetRgb(0, 1, 0xFF0000);
    expected.SetRgb(1, 1, 0xFF0000);
    EXPECT_TRUE(ImagesMatch("rle_skipped", expected, PixelsOf(*picture.Bitmap())));
}

TEST(Picture, ChoosesTheReaderByTheExtensionInAnyCase)
{
    TTempFolder folder;
    // The bytes are a valid bitmap throughout, so only the name can decide whether the load
    // succeeds.
    const std::string bytes = EncodeBmp24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    for (const char *name : {"a.bmp", "B.BMP", "c.Bmp", "dotted.name.bmp"}) {
        const std::string path = folder.Write(name, bytes);
        TPicture picture;
        ASSERT_NO_THROW(picture.LoadFromFile(path.c_str())) << name;
        EXPECT_EQ(picture.Bitmap()->Width(), 2) << name;
    }
    // Bitmap bytes behind another extension are not taken for a bitmap.
    for (const char *name : {"a.png", "a.jpg", "a.bmpx", "noext", "bmp", "a.bmp.txt"}) {
        const std::string path = folder.Write(name, bytes);
        TPicture picture;
        EXPECT_THROW(picture.LoadFromFile(path.c_str()), Exception) << name;
    }
    // A dot in a folder name is no extension.
    std::filesystem::create_directory(folder / "tex.bmp");
    const std::string inside = folder.Write("tex.bmp/plain", bytes);
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(inside.c_str()), Exception);
}

TEST(Picture, TakesBackslashPaths)
{
    TTempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    folder.Write("sub/brick.bmp", EncodeBmp24(1, 1, {0x123456}));
    // On POSIX systems a backslash is an ordinary character in a file name, so this path opens
    // only if the reader converts it to slashes.
    const std::string path = folder.Path() + "\\sub\\brick.bmp";
    TPicture picture;
    ASSERT_NO_THROW(picture.LoadFromFile(path.c_str()));
    // The file's colour is written as 0xRRGGBB, while RGB takes red, green and blue one by one;
    // comparing them also catches swapped channels.
    EXPECT_EQ(TColor(picture.Bitmap()->Canvas->Pixels[0][0]), RGB(0x12, 0x34, 0x56));
}

TEST(Picture, ReportsTheUnknownExtensionAndTheMissingFile)
{
    TTempFolder folder;
    TPicture picture;
    try {
        // This file is never written, so the message proves that the extension is judged before
        // the file is opened.
        picture.LoadFromFile((folder / "brick.tga").c_str());
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Unknown picture file extension (.tga)");
    }
    const std::string missing = folder / "missing.bmp";
    try {
        picture.LoadFromFile(missing.c_str());
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Cannot open file \"" + missing + "\"");
    }
    // On Linux a folder can be opened for reading and only the read itself fails, so a successful
    // open is not enough to go by.
    std::filesystem::create_directory(folder / "folder.bmp");
    EXPECT_THROW(picture.LoadFromFile((folder / "folder.bmp").c_str()), Exception);
}

// Takes the bytes by value and returns the changed copy, so the original stays intact for the next
// case and calls can be nested to change two fields.
std::string WithU32(std::string bytes, std::size_t at, uint32_t value)
{
    BmpFile::Put32(bytes, at, value);
    return bytes;
}

// The same for two-byte fields, such as the signature, the planes and the bits a pixel; the bytes
// after the field are left alone.
std::string WithU16(std::string bytes, std::size_t at, uint32_t value)
{
    BmpFile::Put16(bytes, at, value);
    return bytes;
}

TEST(Picture, RefusesDamagedBitmaps)
{
    // 16 pixels of 24 bits make rows of 48 bytes without padding, so cutting a single byte off the
    // end already leaves the last row short.
    const std::string good = EncodeBmp(Direct(24, 16, 16));
    const std::string indexed = EncodeBmp(Indexed(8, 16, 16));
    struct TCase {
        const char *Name;
        std::string Bytes;
    };
    // Offsets count from the start of the file: 10 is the data offset, 14 the info header size, 18
    // the width, 22 the height, 26 the planes, 28 the bits a pixel, 30 the compression and 46 the
    // colours used. The 16000 by 16000 case needs 1,024,000,000 bytes at 4 a pixel, just under the
    // default limit of 1,073,741,824, so it has to be refused for the missing data and not for its
    // size.
    const TCase cases[] = {
        {"empty file", ""},
        {"text", "this is not a bitmap at all, only some words"},
        {"file header only", good.substr(0, 14)},
        {"half the rows", good.substr(0, good.size() / 2)},
        {"last row short", good.substr(0, good.size() - 1)},
        {"palette cut", indexed.substr(0, 14 + 40 + 100)},
        {"wrong signature", WithU16(good, 0, 0x4D42 ^ 0x2020)},
        {"info header size 0", WithU32(good, 14, 0)},
        {"info header size 56", WithU32(good, 14, 56)},
        {"width 0", WithU32(good, 18, 0)},
        {"negative width", WithU32(good, 18, uint32_t(-16))},
        {"height 0", WithU32(good, 22, 0)},
        {"most negative height", WithU32(good, 22, 0x80000000u)},
        {"two planes", WithU16(good, 26, 2)},
        {"7 bits a pixel", WithU16(good, 28, 7)},
        {"RLE8 with 24 bits", WithU32(good, 30, 1)},
        {"JPEG compression", WithU32(good, 30, 4)},
        {"colours used beyond 256", WithU32(indexed, 46, 100000)},
        {"data offset past the end", WithU32(good, 10, uint32_t(good.size()))},
        // Sizes that would need gigabytes, in a file of a few hundred bytes:
        // refused from the header, before any pixel memory is taken.
        {"16000 by 16000 in a small file", WithU32(WithU32(good, 18, 16000), 22, 16000)},
        {"2^31-1 rows", WithU32(good, 22, 0x7FFFFFFF)},
    };
    TTempFolder folder;
    // Each case gets a new picture, so nothing carries over. ADD_FAILURE and EXPECT let the
    // remaining cases run after one fails.
    for (const TCase &c : cases) {
        const std::string path = folder.Write("damaged.bmp", c.Bytes);
        TPicture picture;
        try {
            picture.LoadFromFile(path.c_str());
            ADD_FAILURE() << c.Name << ": loaded";
        } catch (const Exception &e) {
            // One message covers all these cases. The 2^31-1 rows would also exceed the byte
            // limit, so the test expects the check against the file's length to come before the
            // size check.
            EXPECT_EQ(e.Message, "Bitmap image is not valid") << c.Name;
        }
        EXPECT_TRUE(picture.Bitmap()->Empty()) << c.Name;
    }
}

TEST(Picture, RefusesBitmapsTooLargeToHoldFromTheirHeaderSize)
{
    TTempFolder folder;
    // 65536 x 65537 pixels: in 32-bit arithmetic the count wraps to 65536,
    // which would pass. Run-length data is not bounded by the file's size,
    // so only the size check stands in the way.
    std::string bytes = EncodeBmp(Indexed(8, 4, 4, TBmpLayout::Info, TBmpLayout::RunLength));
    bytes = WithU32(WithU32(bytes, 18, 65536), 22, 65537);
    TPicture picture;
    try {
        picture.LoadFromFile(folder.Write("huge.bmp", bytes).c_str());
        ADD_FAILURE() << "loaded";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Bitmap image is too large");
    }

    // At the limit a bitmap loads; one byte below it, it is refused.
    const std::string path = folder.Write("square.bmp", EncodeBmp(Direct(24, 32, 32)));
    // The limit counts 4 bytes a pixel as held in memory, 4096 here, not the 3072 bytes of 24-bit
    // rows in the file. The setter returns the old limit.
    const uint64_t previous = SetPictureByteLimit(32 * 32 * 4);
    EXPECT_NO_THROW(picture.LoadFromFile(path.c_str()));
    EXPECT_EQ(picture.Bitmap()->Width(), 32);
    EXPECT_EQ(picture.Bitmap()->Height(), 32);
    SetPictureByteLimit(32 * 32 * 4 - 1);
    EXPECT_THROW(picture.LoadFromFile(path.c_str()), Exception);
    // The limit outlives this test, so it must be put back or later pictures would be refused. The
    // checks above are EXPECTs, which do not return early and skip this line.
    SetPictureByteLimit(previous);
    EXPECT_EQ(PictureByteLimit(), uint64_t(1) << 30);
}

std::string IconFile()
{
    // One 1 by 1 entry pointing at a tiny DIB.
    std::string icon(6 + 16, '\0');
    // The directory's type, 1 for an icon, then the number of entries.
    BmpFile::Put16(icon, 2, 1);
    BmpFile::Put16(icon, 4, 1);
    icon[6] = 1;
    icon[7] = 1;
    BmpFile::Put16(icon, 6 + 4, 1);
    BmpFile::Put16(icon, 6 + 6, 32);
    // The entry's data size is 48: a 40-byte header, 4 bytes for the pixel and 4 for the mask row,
    // which is padded to 4. The data starts at 22, right after the 6-byte directory and the
    // 16-byte entry.
    BmpFile::Put32(icon, 6 + 8, 40 + 4 + 4);
    BmpFile::Put32(icon, 6 + 12, 22);
    std::string dib(40 + 8, '\0');
    BmpFile::Put32(dib, 0, 40);
    BmpFile::Put32(dib, 4, 1);
    // An icon's bitmap states twice its height, because the colour rows and the mask rows are
    // counted together.
    BmpFile::Put32(dib, 8, 2);
    BmpFile::Put16(dib, 12, 1);
    BmpFile::Put16(dib, 14, 32);
    return icon + dib;
}

// Only a header of 108 bytes: record type 1, its own size and the signature at offset 40. There
// are no drawing records, as the test needs the file recognised and not drawn.
std::string EnhancedMetafile()
{
    std::string emf(108, '\0');
    BmpFile::Put32(emf, 0, 1);
    BmpFile::Put32(emf, 4, 108);
    BmpFile::Put32(emf, 40, 0x464D4520);
    return emf;
}

// A 22-byte placeable header, of which only the leading key is set, followed by 18 zero bytes in
// place of the standard metafile header.
std::string PlaceableMetafile()
{
    std::string wmf(22 + 18, '\0');
    BmpFile::Put32(wmf, 0, 0x9AC6CDD7u);
    return wmf;
}

TEST(Picture, IconsAndMetafilesLoadButGiveAnEmptyBitmap)
{
    TTempFolder folder;
    // Both letter cases of the extensions are covered. The last entry has enhanced metafile bytes
    // under a .WMF name and must load too, so for metafiles the extension need not match the kind
    // of content.
    const std::pair<const char *, std::string> files[] = {
        {"a.ico", IconFile()}, {"b.ICO", IconFile()}, {"c.emf", EnhancedMetafile()},
        {"d.wmf", PlaceableMetafile()}, {"e.WMF", EnhancedMetafile()}};
    for (const auto &[name, bytes] : files) {
        TPicture picture;
        ASSERT_NO_THROW(picture.LoadFromFile(folder.Write(name, bytes).c_str())) << name;
        TBitmap *bitmap = picture.Bitmap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(bitmap->Empty()) << name;
        // A second call must return the same object, so that pointers a caller already holds
        // remain usable.
        EXPECT_EQ(picture.Bitmap(), bitmap) << "the empty bitmap stays the content";
    }
    // A bitmap under an icon's name is not an icon.
    for (const char *name : {"bad.ico", "bad.wmf", "bad.emf"}) {
        TPicture picture;
        EXPECT_THROW(picture.LoadFromFile(folder.Write(name, EncodeBmp24(1, 1, {0})).c_str()), Exception) << name;
    }
}

TEST(Picture, AFailedLoadLeavesThePictureEmpty)
{
    TTempFolder folder;
    TPicture picture;
    // A successful load first, so that there is old content which the failed load has to clear.
    picture.LoadFromFile(folder.Write("good.bmp", EncodeBmp24(2, 1, {0x111111, 0x222222})).c_str());
    ASSERT_EQ(picture.Bitmap()->Width(), 2);
    // The signature is right but the file ends after it, so the failure comes while the headers
    // are being read.
    EXPECT_THROW(picture.LoadFromFile(folder.Write("bad.bmp", "BM").c_str()), Exception);
    EXPECT_TRUE(picture.Bitmap()->Empty());
}

} // namespace
