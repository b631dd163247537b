// Window device contexts and stock pens and brushes, with GDI-style rectangles drawn into the
// window's drawing surface.
#include "toolkit/WindowDC.h"

#include <QPainter>
#include <algorithm>

#include "toolkit/qt/ControlImpl.h"
#include "toolkit/qt/DeviceContextImpl.h"

// Hands out device contexts for a control's window and draws rectangles into the image its widget
// keeps, not straight onto the screen. GetDC starts a context with a black pen and a white brush,
// SelectObject swaps them, Rectangle paints and sets Drawn, and ReleaseDC then asks the widget to
// show the image. The stock objects are static and shared, so contexts only point at them and
// deleting a context leaves them alone.
struct TGdiObject {
    bool IsPen;
    bool Null;
    QRgb Color;
};

// The rows stand in the order of the WHITE_BRUSH to NULL_PEN constants, because GetStockObject
// uses the constant as the index: BLACK_PEN is 7, the eighth row.
static const TGdiObject StockObjects[] = {
    {false, false, qRgb(255, 255, 255)}, // WHITE_BRUSH
    {false, false, qRgb(192, 192, 192)}, // LTGRAY_BRUSH
    {false, false, qRgb(128, 128, 128)}, // GRAY_BRUSH
    {false, false, qRgb(64, 64, 64)},    // DKGRAY_BRUSH
    {false, false, qRgb(0, 0, 0)},       // BLACK_BRUSH
    {false, true, 0},                    // NULL_BRUSH
    {true, false, qRgb(255, 255, 255)},  // WHITE_PEN
    {true, false, qRgb(0, 0, 0)},        // BLACK_PEN
    {true, true, 0},                     // NULL_PEN
};

HGDIOBJ GetStockObject(int Object)
{
    if (Object < 0 || Object >= int(std::size(StockObjects)))
        return nullptr;
    return &StockObjects[Object];
}

HDC GetDC(HWND Window)
{
    if (!Window || !Window->Control)
        return nullptr;
    TWinControl::Impl *p = Window->Control->WinImpl();
    if (!p->Widget)
        return nullptr;
    auto *dc = new TDeviceContext;
    dc->Widget = p->Widget;
    dc->Pen = GetStockObject(BLACK_PEN);
    dc->Brush = GetStockObject(WHITE_BRUSH);
    return dc;
}

int ReleaseDC(HWND, HDC DC)
{
    if (!DC)
        return 0;
    // If the window went while the context was held, Window() is null and only the context is
    // freed.
    if (DC->Drawn)
        if (TNativeWidget *window = DC->Window())
            window->ShowDrawing();
    delete DC;
    return 1;
}

bool ValidateRect(HWND Window)
{
    if (!Window || !Window->Control)
        return false;
    Window->Control->WinImpl()->Invalid = false;
    return true;
}

HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object)
{
    if (!DC || !Object)
        return nullptr;
    HGDIOBJ &slot = Object->IsPen ? DC->Pen : DC->Brush;
    HGDIOBJ previous = slot;
    slot = Object;
    return previous;
}

bool Rectangle(HDC DC, int Left, int Top, int Right, int Bottom)
{
    TNativeWidget *window = DC ? DC->Window() : nullptr;
    if (!window)
        return false;
    QImage &surface = window->DrawingSurface();
    // A window with no area has a null image and nothing to draw, which counts as success; a null
    // image at any other size is a failure.
    if (surface.isNull())
        return window->size().isEmpty();
    if (Right < Left)
        std::swap(Left, Right);
    if (Bottom < Top)
        std::swap(Top, Bottom);
    if (Right == Left || Bottom == Top)
        return true;
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const bool pen = DC->Pen && !DC->Pen->Null;
    const int inset = pen ? 1 : 0;
    // With a pen, the one-pixel outline is left out of the fill. For 10, 10, 20, 15 the brush
    // covers 8 by 3 pixels from 11, 11, and the outline's last column is 19 and last row 14. A
    // rectangle two pixels wide is all outline.
    if (DC->Brush && !DC->Brush->Null && Right - Left > 2 * inset && Bottom - Top > 2 * inset)
        painter.fillRect(QRect(Left + inset, Top + inset, Right - Left - 2 * inset, Bottom - Top - 2 * inset),
                         QColor(DC->Brush->Color));
    if (pen) {
        const QColor color(DC->Pen->Color);
        painter.fillRect(QRect(Left, Top, Right - Left, 1), color);
        painter.fillRect(QRect(Left, Bottom - 1, Right - Left, 1), color);
        painter.fillRect(QRect(Left, Top, 1, Bottom - Top), color);
        painter.fillRect(QRect(Right - 1, Top, 1, Bottom - Top), color);
    }
    DC->Drawn = true;
    return true;
}
