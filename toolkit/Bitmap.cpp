// TBitmap over an opaque RGB32 QImage: resizing that keeps the common part, loading from raw rows
// and reading out as BGRX rows, whole or in bands, with every size checked before use.
#include "toolkit/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "toolkit/qt/BitmapImpl.h"
#include "toolkit/BitmapSeam.h"

namespace {

constexpr QRgb OpaqueWhite = 0xFFFFFFFFu;

// A white RGB32 image, or a null one when it cannot be allocated.
QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull())
        image.fill(OpaqueWhite);
    return image;
}

} // namespace

// W and H hold the size that was set and Image the pixels; Image stays null while either dimension
// is zero.
TBitmap::TBitmap() : Canvas(new TCanvas(this)), P(new Impl) {}

TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }

TBitmap::~TBitmap()
{
    delete P;
    delete Canvas;
}

// A claimed size of zero or more hides the real one; resizing and copying work on W and H instead.
int TBitmap::Width() const { return P->ClaimedWidth >= 0 ? P->ClaimedWidth : P->W; }

int TBitmap::Height() const { return P->ClaimedHeight >= 0 ? P->ClaimedHeight : P->H; }

bool TBitmap::Empty() const { return Width() == 0 || Height() == 0; }

// Width and height may be set one after the other on an empty bitmap: SetWidth(64) records 64 x 0
// without pixels, then SetHeight(64) allocates the 64 x 64 image.
void TBitmap::SetWidth(int width) { SetSize(width, P->H); }

void TBitmap::SetHeight(int height) { SetSize(P->W, height); }

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Setting the current size again keeps the pixels; it does not clear them to white.
    if (width == P->W && height == P->H)
        return;
    QImage next;
    if (width > 0 && height > 0) {
        next = WhiteImage(width, height);
        // When allocation fails the old picture is dropped too and the bitmap becomes 0 x 0, so
        // the recorded size never promises pixels that are not there.
        if (next.isNull()) {
            P->Image = QImage();
            P->W = P->H = 0;
            return;
        }
        if (!P->Image.isNull()) {
            const int rows = std::min(height, P->H);
            // RGB32 takes 4 bytes a pixel. Going from 100 x 50 to 60 x 80 copies 50 rows of 240
            // bytes, and rows 50 to 79 stay white.
            const size_t bytes = size_t(std::min(width, P->W)) * 4;
            for (int y = 0; y < rows; ++y)
                std::memcpy(next.scanLine(y), P->Image.constScanLine(y), bytes);
        }
    }
    P->Image = std::move(next);
    P->W = width;
    P->H = height;
}

void TBitmap::Assign(const TBitmap &source)
{
    if (&source == this)
        return;
    P->Image = source.P->Image; // shared until either side draws
    P->W = source.P->W;
    P->H = source.P->H;
}

// The rows are converted into a separate image that replaces the current one only at the end, so a
// false return leaves the bitmap as it was. A zero dimension empties the bitmap and counts as
// success.
bool TBitmap::LoadFromRows(int width, int height, const void *rows, std::ptrdiff_t stride, TPixelOrder order)
{
    if (width < 0 || height < 0)
        return false;
    if (width == 0 || height == 0) {
        SetSize(0, 0);
        return true;
    }
    // Stride is in bytes and may exceed the row, the excess being skipped as padding; a negative
    // stride is refused.
    if (!rows || stride < std::ptrdiff_t(width) * 4)
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    const auto *source = static_cast<const uint8_t *>(rows);
    for (int y = 0; y < height; ++y) {
        const uint8_t *in = source + std::ptrdiff_t(y) * stride;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (order == TPixelOrder::RGBA) {
            // The fourth source byte is ignored and alpha forced to 0xFF: bytes 10 20 30 (hex)
            // become 0xFF102030 here and 0xFF302010 in the other order.
            for (int x = 0; x < width; ++x, in += 4)
                out[x] = 0xFF000000u | (QRgb(in[0]) << 16) | (QRgb(in[1]) << 8) | in[2];
        } else {
            for (int x = 0; x < width; ++x, in += 4)
                out[x] = 0xFF000000u | (QRgb(in[2]) << 16) | (QRgb(in[1]) << 8) | in[0];
        }
    }
    P->Image = std::move(image);
    P->W = width;
    P->H = height;
    return true;
}

bool TBitmap::ReadBGRX32(void *buffer, uint64_t bufferSize) const
{
    return ReadBGRX32(0, P->H, buffer, bufferSize);
}

bool TBitmap::ReadBGRX32(int firstRow, int rowCount, void *buffer, uint64_t bufferSize) const
{
    // A claimed size that differs from the real one refuses the read, as a caller going by Width()
    // and Height() would expect other dimensions.
    if (P->Image.isNull() || Width() != P->W || Height() != P->H || !buffer)
        return false;
    // Subtracting, rather than adding firstRow and rowCount, cannot overflow. With 100 rows and
    // firstRow 90, at most 10 rows are accepted.
    if (firstRow < 0 || rowCount <= 0 || rowCount > P->H - firstRow)
        return false;
    const uint64_t rowBytes = uint64_t(P->W) * 4;
    // Dividing avoids an overflowing product, and rowBytes is not zero because the image is not
    // null. At 400 bytes a row, a 1000-byte buffer holds 2 rows, so asking for 3 fails.
    if (bufferSize / rowBytes < uint64_t(rowCount))
        return false;
    auto *out = static_cast<uint8_t *>(buffer);
    if constexpr (std::endian::native == std::endian::little) {
        // An RGB32 pixel in memory is already blue, green, red, 0xFF.
        if (uint64_t(P->Image.bytesPerLine()) == rowBytes) {
            // One copy is enough only when image lines carry no padding, since the output rows are
            // packed.
            std::memcpy(out, P->Image.constScanLine(firstRow), rowBytes * uint64_t(rowCount));
        } else {
            for (int y = 0; y < rowCount; ++y)
                std::memcpy(out + rowBytes * uint64_t(y), P->Image.constScanLine(firstRow + y), rowBytes);
        }
    } else {
        for (int y = 0; y < rowCount; ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(P->Image.constScanLine(firstRow + y));
            uint8_t *row = out + rowBytes * uint64_t(y);
            for (int x = 0; x < P->W; ++x, row += 4) {
                row[0] = uint8_t(qBlue(in[x]));
                row[1] = uint8_t(qGreen(in[x]));
                row[2] = uint8_t(qRed(in[x]));
                row[3] = 0;
            }
        }
    }
    return true;
}

// A null image empties the bitmap and succeeds; a failed conversion returns false with the bitmap
// unchanged.
bool AssignQImage(TBitmap &bitmap, const QImage &image)
{
    TBitmapAccess::Impl &p = TBitmapAccess::Of(bitmap);
    if (image.isNull()) {
        bitmap.SetSize(0, 0);
        return true;
    }
    QImage converted = image.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull())
        return false;
    // The size is read before the move, which leaves converted without its image.
    p.W = converted.width();
    p.H = converted.height();
    p.Image = std::move(converted);
    return true;
}

// Changes only what Width() and Height() report, not the pixels; a negative value lets the real
// dimension show again.
void ClaimBitmapSize(TBitmap &bitmap, int width, int height)
{
    TBitmapAccess::Impl &p = TBitmapAccess::Of(bitmap);
    p.ClaimedWidth = width;
    p.ClaimedHeight = height;
}
