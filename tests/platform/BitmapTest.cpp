// Tests of bitmaps, canvases and image lists: white new pixels, COLORREF layout, GDI drawing rules,
// top-down BGRX readout whole and in bands, and large buffers usable to their end.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/BitmapSeam.h"
#include "toolkit/ImageList.h"
#include "platform/PageMemory.h"
#include "support/Image.h"

namespace {

// Swaps the outer bytes, because TColor keeps red in the low byte while test images take 0xRRGGBB:
// RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000. Bits 24 to 31 are dropped.
uint32_t ToRgb(TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// A white image with the listed pixels black.
TTestImage WhiteWithBlack(int width, int height, const std::vector<TPoint> &black)
{
    TTestImage image(width, height, 0xFFFFFF);
    for (const TPoint &p : black)
        image.SetRgb(p.X, p.Y, 0);
    return image;
}

// One bitmap goes through all the sizes in turn, so each expected image builds on the pixels left
// by the step before.
TEST(Bitmap, NewPixelsAreWhiteAndResizingKeepsWhatStays)
{
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetWidth(3);
    EXPECT_TRUE(bitmap.Empty()); // no height yet
    bitmap.SetHeight(2);
    ASSERT_EQ(bitmap.Width(), 3);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_TRUE(ImagesMatch("bitmap_new", TTestImage(3, 2, 0xFFFFFF), BitmapImage(bitmap)));

    bitmap.Canvas->Pixels[0][0] = RGB(1, 2, 3);
    bitmap.Canvas->Pixels[2][1] = clBlue;
    // Growing must copy row by row, since the row length changes from 3 to 4. The two coloured
    // pixels stay at their coordinates and the added column and row are white.
    bitmap.SetSize(4, 3);
    TTestImage expected(4, 3, 0xFFFFFF);
    expected.SetRgb(0, 0, 0x010203);
    expected.SetRgb(2, 1, 0x0000FF);
    EXPECT_TRUE(ImagesMatch("bitmap_grown", expected, BitmapImage(bitmap)));

    // Column 2 with the blue pixel is cut away, and only the pixel at (0, 0) keeps its colour.
    bitmap.SetWidth(1);
    TTestImage shrunk(1, 3, 0xFFFFFF);
    shrunk.SetRgb(0, 0, 0x010203);
    EXPECT_TRUE(ImagesMatch("bitmap_shrunk", shrunk, BitmapImage(bitmap)));

    // A negative size counts as 0 and leaves the bitmap empty.
    bitmap.SetHeight(-5);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_TRUE(bitmap.Empty());
}

TEST(Bitmap, PixelsUseColorrefLayoutAndIgnoreOutsideWrites)
{
    TBitmap bitmap(2, 2);
    bitmap.Canvas->Pixels[1][0] = 0x00332211; // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(TColor(bitmap.Canvas->Pixels[1][0]), RGB(0x11, 0x22, 0x33));
    bitmap.Canvas->Pixels[0][1] = 0xFF445566; // bits 24-31 ignored
    EXPECT_EQ(TColor(bitmap.Canvas->Pixels[0][1]), 0x00445566u);
    // Both sides are pixel accessors, not colours. The assignment has to read one pixel and write
    // the other; merely copying the accessor would leave the pixel unchanged.
    bitmap.Canvas->Pixels[1][1] = bitmap.Canvas->Pixels[1][0];
    EXPECT_EQ(TColor(bitmap.Canvas->Pixels[1][1]), RGB(0x11, 0x22, 0x33));

    // Each point is just one step outside one edge. Writing there is ignored, and reading gives
    // clInvalid instead of a colour.
    for (TPoint outside : {TPoint{-1, 0}, TPoint{0, -1}, TPoint{2, 0}, TPoint{0, 2}}) {
        bitmap.Canvas->Pixels[outside.X][outside.Y] = clBlack;
        EXPECT_EQ(TColor(bitmap.Canvas->Pixels[outside.X][outside.Y]), clInvalid);
    }
    // Still white, so the writes at (-1, 0) and (0, -1) were dropped and not moved to the nearest
    // pixel inside.
    EXPECT_EQ(TColor(bitmap.Canvas->Pixels[0][0]), clWhite);
    TBitmap empty;
    EXPECT_EQ(TColor(empty.Canvas->Pixels[0][0]), clInvalid);
}

// The built-in placeholder: a white bitmap, a black one-pixel pen and a
// white brush; an outlined square and both diagonals.
TEST(Canvas, PlaceholderDrawingGivesTheExactPattern)
{
    TBitmap bitmap;
    bitmap.SetWidth(32);
    bitmap.SetHeight(32);
    bitmap.Canvas->Pen->Color = clBlack;
    bitmap.Canvas->Brush->Color = clWhite;
    // Right and bottom are left out, so the outline runs along columns and rows 0 and 30, and row
    // and column 31 stay free of it.
    bitmap.Canvas->Rectangle(0, 0, 31, 31);
    bitmap.Canvas->MoveTo(0, 0);
    bitmap.Canvas->LineTo(32, 32);
    // This line starts outside the bitmap. Its first visible pixel is (31, 1) and its last is (1,
    // 31), because the end point (0, 32) is not drawn.
    bitmap.Canvas->MoveTo(32, 0);
    bitmap.Canvas->LineTo(0, 32);

    TTestImage expected(32, 32, 0xFFFFFF);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool outline = ((x == 0 || x == 30) && y <= 30) || ((y == 0 || y == 30) && x <= 30);
            const bool diagonal = x == y;
            const bool antiDiagonal = x + y == 32 && y >= 1;
            if (outline || diagonal || antiDiagonal)
                expected.SetRgb(x, y, 0);
        }
    EXPECT_TRUE(ImagesMatch("placeholder", expected, BitmapImage(bitmap)));
    // The pen position is the end point as given, even though row 32 is outside the bitmap; it is
    // not clipped with the line.
    EXPECT_EQ(bitmap.Canvas->PenPos.X, 0);
    EXPECT_EQ(bitmap.Canvas->PenPos.Y, 32);
}

TEST(Canvas, RectangleOutlinesWithPenFillsWithBrushAndLeavesOutRightAndBottom)
{
    const TColor pen = RGB(255, 0, 0), brush = RGB(0, 0, 255);
    const struct {
        const char *Name;
        int X1, Y1, X2, Y2;
    } cases[] = {
        {"rect_plain", 1, 1, 5, 4},
        {"rect_reversed", 5, 4, 1, 1},
        {"rect_clipped", -2, -1, 3, 3},
        {"rect_one_column", 2, 1, 3, 4},
        {"rect_empty", 2, 2, 2, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap(6, 5);
        bitmap.Canvas->Pen->Color = pen;
        bitmap.Canvas->Brush->Color = brush;
        bitmap.Canvas->Rectangle(c.X1, c.Y1, c.X2, c.Y2);

        // Puts the corners in order first, then treats r and b as exclusive. For (1, 1, 5, 4) that
        // gives columns 1 to 4 and rows 1 to 3, with the brush only at (2, 2) and (3, 2).
        const int l = std::min(c.X1, c.X2), r = std::max(c.X1, c.X2);
        const int t = std::min(c.Y1, c.Y2), b = std::max(c.Y1, c.Y2);
        TTestImage expected(6, 5, 0xFFFFFF);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                if (x < l || x >= r || y < t || y >= b)
                    continue;
                // Edges are tested against the unclipped rectangle. In the clipped case the left
                // and top edges lie outside, so pixel (0, 0) is filled with the brush, and the pen
                // shows only in column 2 and row 2.
                const bool edge = x == l || x == r - 1 || y == t || y == b - 1;
                expected.SetRgb(x, y, ToRgb(edge ? pen : brush));
            }
        EXPECT_TRUE(ImagesMatch(c.Name, expected, BitmapImage(bitmap)));
    }
}

TEST(Canvas, LinesLeaveOutTheirEndPoint)
{
    const struct {
        const char *Name;
        TPoint From, To;
        std::vector<TPoint> Black;
    } cases[] = {
        {"line_right", {1, 2}, {4, 2}, {{1, 2}, {2, 2}, {3, 2}}},
        {"line_left", {4, 2}, {1, 2}, {{4, 2}, {3, 2}, {2, 2}}},
        {"line_down", {3, 0}, {3, 3}, {{3, 0}, {3, 1}, {3, 2}}},
        {"line_up", {3, 3}, {3, 0}, {{3, 3}, {3, 2}, {3, 1}}},
        {"line_down_right", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"line_up_left", {4, 4}, {1, 1}, {{4, 4}, {3, 3}, {2, 2}}},
        {"line_down_left", {4, 0}, {1, 3}, {{4, 0}, {3, 1}, {2, 2}}},
        {"line_up_right", {0, 4}, {3, 1}, {{0, 4}, {1, 3}, {2, 2}}},
        {"line_point", {2, 2}, {2, 2}, {}},
        {"line_clipped", {-3, -3}, {9, 9}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // Far-away end points are clipped, not walked.
        {"line_far", {-2000000000, 1}, {2000000000, 1}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"line_far_steep", {2, -2000000000}, {2, 2000000000}, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap(5, 5);
        // No pen colour is set here, so the test also relies on a new canvas drawing in black.
        bitmap.Canvas->MoveTo(c.From.X, c.From.Y);
        bitmap.Canvas->LineTo(c.To.X, c.To.Y);
        EXPECT_TRUE(ImagesMatch(c.Name, WhiteWithBlack(5, 5, c.Black), BitmapImage(bitmap)));
        // MoveTo and LineTo chains depend on this: the next line starts at the point that this one
        // left undrawn.
        EXPECT_EQ(bitmap.Canvas->PenPos.X, c.To.X);
        EXPECT_EQ(bitmap.Canvas->PenPos.Y, c.To.Y);
    }
}

TEST(Canvas, ShallowLineHasOnePixelPerColumn)
{
    TBitmap bitmap(10, 4);
    bitmap.Canvas->MoveTo(0, 0);
    bitmap.Canvas->LineTo(9, 3);
    int previous = 0;
    // Column 9 holds the end point and is checked separately below. The test does not fix where
    // the row changes, only that each column has one black pixel and that the row never jumps or
    // goes back.
    for (int x = 0; x < 9; ++x) {
        int count = 0, row = -1;
        for (int y = 0; y < 4; ++y)
            if (bitmap.Canvas->Pixels[x][y] == clBlack) {
                ++count;
                row = y;
            }
        ASSERT_EQ(count, 1) << "column " << x;
        EXPECT_TRUE(row == previous || row == previous + 1) << "column " << x;
        previous = row;
    }
    EXPECT_EQ(TColor(bitmap.Canvas->Pixels[9][3]), clWhite);
}

TEST(Bitmap, ReadsAsTopDownBlueGreenRedRows)
{
    TBitmap bitmap(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.Canvas->Pixels[x][y] = RGB(uint8_t(10 * x + y), uint8_t(100 + x), uint8_t(200 + y));
    // The 0xEE filling differs from each expected byte, so a byte that was not written would be
    // noticed.
    std::vector<uint8_t> buffer(3 * 2 * 4, 0xEE);
    ASSERT_TRUE(bitmap.ReadBGRX32(buffer.data(), buffer.size()));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Rows follow each other without padding, top row first. Pixel (2, 1) starts at (1 x 3
            // + 2) x 4 = 20 and holds 201, 102, 21. The fourth byte is not checked.
            const uint8_t *p = &buffer[size_t(y * 3 + x) * 4];
            EXPECT_EQ(p[0], 200 + y) << x << "," << y;
            EXPECT_EQ(p[1], 100 + x) << x << "," << y;
            EXPECT_EQ(p[2], 10 * x + y) << x << "," << y;
        }
}

TEST(Bitmap, UnreadablePixelsWriteNothing)
{
    TBitmap empty;
    TBitmap widthOnly;
    widthOnly.SetWidth(4);
    TBitmap claimsMore(4, 4);
    // From here the reported size no longer fits the pixels held, which are still 4 by 4.
    ClaimBitmapSize(claimsMore, 8, 8);
    TBitmap claimsLess(4, 4);
    ClaimBitmapSize(claimsLess, 2, 2);
    TBitmap fine(4, 4);

    // The buffers for the false claims are large enough for the claimed size, so only the mismatch
    // can be the reason for refusal. The last case is one byte short of 4 x 4 x 4 = 64.
    const struct {
        const char *Name;
        TBitmap *Bitmap;
        size_t Size;
    } cases[] = {
        {"empty", &empty, 64},
        {"width only", &widthOnly, 64},
        {"claims more than it holds", &claimsMore, 8 * 8 * 4},
        {"claims less than it holds", &claimsLess, 64},
        {"buffer too small", &fine, 63},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> buffer(std::max<size_t>(c.Size, 1), 0xEE);
        EXPECT_FALSE(c.Bitmap->ReadBGRX32(buffer.data(), c.Size));
        EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0xEE));
    }
    EXPECT_EQ(claimsMore.Width(), 8);
    EXPECT_EQ(claimsMore.Height(), 8);
    // Negative sizes withdraw the claim, so the real size is reported again and the pixels can be
    // read.
    ClaimBitmapSize(claimsMore, -1, -1);
    EXPECT_EQ(claimsMore.Width(), 4);
    std::vector<uint8_t> buffer(64);
    EXPECT_TRUE(claimsMore.ReadBGRX32(buffer.data(), buffer.size()));
}

TEST(Bitmap, LoadsRowsInEitherByteOrder)
{
    // 2 by 2 pixels in rows of 12 bytes (4 bytes of padding each).
    const uint8_t rgba[] = {1, 2, 3, 0, 4, 5, 6, 0, 9, 9, 9, 9, 7, 8, 9, 0, 10, 11, 12, 0, 9, 9, 9, 9};
    TBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromRows(2, 2, rgba, 12, TPixelOrder::RGBA));
    TTestImage expected(2, 2);
    expected.SetRgb(0, 0, 0x010203);
    expected.SetRgb(1, 0, 0x040506);
    expected.SetRgb(0, 1, 0x070809);
    expected.SetRgb(1, 1, 0x0A0B0C);
    EXPECT_TRUE(ImagesMatch("rows_rgba", expected, BitmapImage(bitmap)));

    // The same bytes are read with red and blue exchanged: 1, 2, 3 now gives 0x030201.
    ASSERT_TRUE(bitmap.LoadFromRows(2, 2, rgba, 12, TPixelOrder::BGRA));
    expected.SetRgb(0, 0, 0x030201);
    expected.SetRgb(1, 0, 0x060504);
    expected.SetRgb(0, 1, 0x090807);
    expected.SetRgb(1, 1, 0x0C0B0A);
    EXPECT_TRUE(ImagesMatch("rows_bgra", expected, BitmapImage(bitmap)));

    // Two pixels need 8 bytes, so a row length of 7 is refused, as are a null source and a
    // negative width. A refused load leaves the earlier picture in place.
    EXPECT_FALSE(bitmap.LoadFromRows(2, 2, rgba, 7, TPixelOrder::RGBA));
    EXPECT_FALSE(bitmap.LoadFromRows(2, 2, nullptr, 8, TPixelOrder::RGBA));
    EXPECT_FALSE(bitmap.LoadFromRows(-1, 2, rgba, 8, TPixelOrder::RGBA));
    EXPECT_TRUE(ImagesMatch("rows_kept", expected, BitmapImage(bitmap)));
}

TEST(ImageList, WithoutAHandleLeavesTheBitmapUntouched)
{
    // Giving the image size does not make the handle yet; in the next test it is there after the
    // first Add.
    TImageList list(4, 4);
    EXPECT_FALSE(list.HandleAllocated());
    TBitmap bitmap(2, 3);
    bitmap.Canvas->Pixels[1][1] = clRed;
    const TTestImage before = BitmapImage(bitmap);
    EXPECT_FALSE(list.GetBitmap(0, &bitmap));
    EXPECT_TRUE(ImagesMatch("imagelist_no_handle", before, BitmapImage(bitmap)));
}

TEST(ImageList, CutsImagesAndDrawsOneAtTheTopLeftOfAResizedBitmap)
{
    TImageList list(2, 2);
    // Three images side by side, from a bitmap taller than the images.
    TBitmap strip(6, 3);
    // Red holds the column and green the row, so every pixel tells where in the strip it came
    // from.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            strip.Canvas->Pixels[x][y] = RGB(uint8_t(x), uint8_t(y), 7);
    // Add cuts 6 / 2 = 3 images, ignores the third row, and returns the index of the first one
    // added. A bitmap narrower than one image adds nothing and gives -1.
    EXPECT_EQ(list.Add(&strip), 0);
    EXPECT_TRUE(list.HandleAllocated());
    EXPECT_EQ(list.Count(), 3);
    TBitmap narrow(1, 2);
    EXPECT_EQ(list.Add(&narrow), -1);
    EXPECT_EQ(list.Count(), 3);

    TBitmap target(5, 1);
    target.Canvas->Pixels[4][0] = clBlack;
    ASSERT_TRUE(list.GetBitmap(1, &target));
    TTestImage expected(2, 2);
    // Image 1 starts at column 2 of the strip, hence red 2 + x. The target changes from 5 by 1 to
    // 2 by 2, so its old black pixel is gone.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            expected.SetRgb(x, y, uint32_t(2 + x) << 16 | uint32_t(y) << 8 | 7);
    EXPECT_TRUE(ImagesMatch("imagelist_item1", expected, BitmapImage(target)));

    // An index the list does not have leaves the bitmap as it is.
    for (int index : {-1, 3}) {
        EXPECT_FALSE(list.GetBitmap(index, &target));
        EXPECT_TRUE(ImagesMatch("imagelist_bad_index", expected, BitmapImage(target)));
    }
}

} // namespace

namespace {

TEST(Bitmap, ReadsBandsOfRows)
{
    TBitmap bitmap(2, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            bitmap.Canvas->Pixels[x][y] = RGB(uint8_t(x), uint8_t(y), 9);
    std::vector<uint8_t> band(2 * 2 * 4, 0xEE);
    // Asks for rows 1 and 2. The band starts at the buffer's beginning, so bitmap row 1 becomes
    // buffer row 0.
    ASSERT_TRUE(bitmap.ReadBGRX32(1, 2, band.data(), band.size()));
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 2; ++x) {
            const uint8_t *p = &band[size_t(row * 2 + x) * 4];
            EXPECT_EQ(p[0], 9);
            EXPECT_EQ(p[1], 1 + row);
            EXPECT_EQ(p[2], x);
        }
    // Asking for no rows also counts as failure. With INT_MAX, first plus count overflows an int,
    // so the range has to be checked without forming that sum.
    const struct {
        const char *Name;
        int First, Count;
    } bad[] = {{"negative first", -1, 2}, {"past the end", 3, 2}, {"no rows", 0, 0}, {"huge count", 1, INT_MAX}};
    for (const auto &c : bad) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> buffer(64, 0xEE);
        EXPECT_FALSE(bitmap.ReadBGRX32(c.First, c.Count, buffer.data(), buffer.size()));
        EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0xEE));
    }
}

TEST(PageMemory, LargeAndSmallBuffersAreUsableToTheirEnd)
{
    // The sizes cover a single byte, a small block, 9 MiB, and 9 MiB plus 3 bytes, whose end is
    // not on a page boundary.
    for (size_t bytes : {size_t(1), size_t(4096), size_t(9) << 20, (size_t(9) << 20) + 3}) {
        auto *buffer = static_cast<uint8_t *>(AllocateLargeBuffer(bytes));
        ASSERT_NE(buffer, nullptr);
        buffer[0] = 1;
        buffer[bytes - 1] = 2;
        // With one byte, both writes hit the same place and the later one wins, so the sum is 2 +
        // 2 = 4; otherwise it is 1 + 2 = 3.
        EXPECT_EQ(buffer[0] + buffer[bytes - 1], bytes == 1 ? 4 : 3);
        FreeLargeBuffer(buffer);
    }
}

} // namespace
