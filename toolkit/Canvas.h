// TCanvas and its colours, pens and brushes: GDI-style drawing on a TBitmap, for the placeholder
// picture and the tests that draw their own pictures.
#pragma once

#include <cstdint>

// Colours in COLORREF layout: red in bits 0-7, green in bits 8-15, blue in
// bits 16-23, bits 24-31 zero.
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;

// What a pixel read outside the bitmap answers.
constexpr TColor clInvalid = 0xFFFFFFFF;

inline constexpr TColor RGB(uint8_t red, uint8_t green, uint8_t blue)
{
    return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}

struct TPoint {
    int X = 0;
    int Y = 0;
};

// A solid pen one pixel wide, drawing in copy mode.
struct TPen {
    TColor Color = clBlack;
};

// A solid brush.
struct TBrush {
    TColor Color = clWhite;
};

class TBitmap;

// Drawing surface of a TBitmap. Follows the GDI rules: a rectangle leaves out
// its right and bottom edges, a line leaves out its end point. Everything
// outside the bitmap is clipped.
class TCanvas {
public:
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    // Canvas->Pixels[x][y]: reads and writes one pixel. Reading outside the
    // bitmap gives clInvalid; writing there does nothing.
    class TPixel {
    public:
        TPixel(const TPixel &) = default;
        operator TColor() const { return Canvas->GetPixel(X, Y); }
        TPixel &operator=(TColor color)
        {
            Canvas->SetPixel(X, Y, color);
            return *this;
        }
        TPixel &operator=(const TPixel &other) { return *this = TColor(other); }

    private:
        friend class TCanvas;
        TPixel(TCanvas *canvas, int x, int y) : Canvas(canvas), X(x), Y(y) {}
        TCanvas *Canvas;
        int X, Y;
    };

    class TPixelColumn {
    public:
        TPixel operator[](int y) const { return TPixel(Canvas, X, y); }

    private:
        friend class TCanvas;
        TPixelColumn(TCanvas *canvas, int x) : Canvas(canvas), X(x) {}
        TCanvas *Canvas;
        int X;
    };

    class TPixelGrid {
    public:
        TPixelColumn operator[](int x) const { return TPixelColumn(Canvas, x); }

    private:
        friend class TCanvas;
        explicit TPixelGrid(TCanvas *canvas) : Canvas(canvas) {}
        TCanvas *Canvas;
    };

    TPixelGrid Pixels{this};
    TPen *const Pen = &PenData;
    TBrush *const Brush = &BrushData;
    TPoint PenPos;

    TColor GetPixel(int x, int y) const;
    // Bits 24-31 of the colour are ignored.
    void SetPixel(int x, int y, TColor color);

    // Outlines the rectangle with the pen and fills its inside with the
    // brush; column x2 and row y2 are not drawn.
    void Rectangle(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y);
    // Draws from PenPos to (x, y) without (x, y) itself, then moves PenPos there.
    void LineTo(int x, int y);

private:
    friend class TBitmap;
    explicit TCanvas(TBitmap *owner) : Owner(owner) {}
    void FillSpan(int x1, int x2, int y, TColor color); // x1..x2-1, clipped

    TBitmap *Owner;
    TPen PenData;
    TBrush BrushData;
};
