// Screen grabs of a window, or part of one, through the primary screen, converted to RGBA rows.
#include "platform/ScreenGrab.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstring>

#include "toolkit/Control.h"

// Asks the primary screen for a window's pixels and hands them back as packed RGBA. A control is
// reduced to its native window id, and an id to an area covering the whole window, so the area
// grab alone fills the outputs.
bool GrabNativeWindow(unsigned long WindowId, int &Width, int &Height, std::vector<uint8_t> &Rgba)
{
    // -1 for the size is the toolkit's "to the window's edge".
    return GrabNativeWindowArea(WindowId, 0, 0, -1, -1, Width, Height, Rgba);
}

bool GrabNativeWindowArea(unsigned long WindowId, int X, int Y, int AreaWidth, int AreaHeight, int &Width,
                          int &Height, std::vector<uint8_t> &Rgba)
{
    // Cleared first, so the failures below report size 0 and no pixels.
    Width = Height = 0;
    Rgba.clear();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || WindowId == 0)
        return false;
    const QImage image = screen->grabWindow(WId(WindowId), X, Y, AreaWidth, AreaHeight)
                             .toImage()
                             .convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return false;
    Width = image.width();
    Height = image.height();
    // Rows are packed: 3 pixels wide gives 12 bytes, and row 2 starts at byte 24.
    const size_t row = size_t(Width) * 4;
    Rgba.resize(row * size_t(Height));
    for (int y = 0; y < Height; ++y)
        std::memcpy(Rgba.data() + row * size_t(y), image.constScanLine(y), row);
    return true;
}

bool GrabWindow(TWinControl *Control, int &Width, int &Height, std::vector<uint8_t> &Rgba)
{
    // This return comes before the outputs are cleared, so they keep the caller's values.
    if (!Control || !Control->HandleAllocated())
        return false;
    return GrabNativeWindow(Control->NativeWindowId(), Width, Height, Rgba);
}
