// Pixel access, rectangles and lines on a bitmap by the GDI rules, clipped to the bitmap, with the
// line stepping done in wide arithmetic so huge coordinates cannot overflow.
#include "toolkit/Canvas.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/qt/BitmapImpl.h"

namespace {

QRgb ToQRgb(TColor color)
{
    return 0xFF000000u | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

TColor FromQRgb(QRgb rgb) { return RGB(uint8_t(qRed(rgb)), uint8_t(qGreen(rgb)), uint8_t(qBlue(rgb))); }

} // namespace

TColor TCanvas::GetPixel(int x, int y) const
{
    const TBitmapAccess::Impl &p = TBitmapAccess::Of(*Owner);
    if (p.Image.isNull() || x < 0 || y < 0 || x >= p.W || y >= p.H)
        return clInvalid;
    return FromQRgb(reinterpret_cast<const QRgb *>(p.Image.constScanLine(y))[x]);
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    TBitmapAccess::Impl &p = TBitmapAccess::Of(*Owner);
    if (p.Image.isNull() || x < 0 || y < 0 || x >= p.W || y >= p.H)
        return;
    reinterpret_cast<QRgb *>(p.Image.scanLine(y))[x] = ToQRgb(color);
}

void TCanvas::FillSpan(int x1, int x2, int y, TColor color)
{
    TBitmapAccess::Impl &p = TBitmapAccess::Of(*Owner);
    if (p.Image.isNull() || y < 0 || y >= p.H)
        return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, p.W);
    if (x1 >= x2)
        return;
    auto *row = reinterpret_cast<QRgb *>(p.Image.scanLine(y));
    std::fill(row + x1, row + x2, ToQRgb(color));
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x1 == x2 || y1 == y2)
        return;
    // The outline covers x1 .. x2-1 and y1 .. y2-1; the brush fills what lies
    // inside it.
    const TColor pen = Pen->Color, brush = Brush->Color;
    const TBitmapAccess::Impl &p = TBitmapAccess::Of(*Owner);
    const int top = std::max(y1, 0), bottom = std::min(y2, p.H); // rows top .. bottom-1
    for (int y = top; y < bottom; ++y) {
        if (y == y1 || y == y2 - 1) {
            FillSpan(x1, x2, y, pen);
        } else {
            SetPixel(x1, y, pen);
            FillSpan(x1 + 1, x2 - 1, y, brush);
            SetPixel(x2 - 1, y, pen);
        }
    }
}

void TCanvas::MoveTo(int x, int y) { PenPos = TPoint{x, y}; }

void TCanvas::LineTo(int x, int y)
{
    const TPoint from = PenPos;
    PenPos = TPoint{x, y};
    const TBitmapAccess::Impl &p = TBitmapAccess::Of(*Owner);
    if (p.Image.isNull())
        return;

    // Steps run along the major axis, one pixel each, leaving out the end
    // point. The minor coordinate of step i is the exact one rounded to the
    // nearest pixel, a tie going back towards the start, as Bresenham's
    // integer form does. Each step is computed directly rather than
    // incrementally, so only the steps that fall inside the bitmap are
    // visited, however far away the end points lie.
    const int64_t dx = int64_t(x) - from.X, dy = int64_t(y) - from.Y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major0 = xMajor ? from.X : from.Y, minor0 = xMajor ? from.Y : from.X;
    const int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const int64_t steps = std::llabs(dMajor);
    if (steps == 0)
        return;
    const int64_t majorSign = dMajor > 0 ? 1 : -1, minorSign = dMinor >= 0 ? 1 : -1;
    const int64_t aMinor = std::llabs(dMinor);
    const int64_t majorLimit = xMajor ? p.W : p.H, minorLimit = xMajor ? p.H : p.W;

    // Steps whose major coordinate lies in [0, majorLimit).
    int64_t first, last; // inclusive
    if (majorSign > 0) {
        first = -major0;
        last = majorLimit - 1 - major0;
    } else {
        first = major0 - (majorLimit - 1);
        last = major0;
    }
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, steps - 1);

    const TColor color = Pen->Color;
    for (int64_t i = first; i <= last; ++i) {
        // Coordinates span up to 2^32, so the product needs more than 64 bits.
        const auto offset = int64_t((__int128(2) * i * aMinor + steps - 1) / (__int128(2) * steps));
        const int64_t major = major0 + majorSign * i;
        const int64_t minor = minor0 + minorSign * offset;
        if (minor < 0 || minor >= minorLimit)
            continue;
        if (xMajor)
            SetPixel(int(major), int(minor), color);
        else
            SetPixel(int(minor), int(major), color);
    }
}
