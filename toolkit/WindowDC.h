// Device contexts of windows, the handle GDI-style drawing and the GL pixel format and swaps work
// through, with the stock pens and brushes.
#pragma once

#include "toolkit/Control.h"

// Device contexts of windows: what GDI-style drawing on a window and the
// OpenGL pixel format and buffer swaps (GLContext.h) work through.
using HDC = struct TDeviceContext *;
using HGDIOBJ = const struct TGdiObject *;

// A device context for the window, or null when the handle is null or the
// window is gone. Release every one with ReleaseDC.
HDC GetDC(HWND Window);
// Frees a device context that GetDC returned; 1 when it was one, else 0.
int ReleaseDC(HWND Window, HDC DC);

// Marks the whole client area as drawn: a paint that is due is dropped.
bool ValidateRect(HWND Window);

// Stock pens and brushes. A new device context draws with BLACK_PEN (solid,
// one pixel) and WHITE_BRUSH.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
HGDIOBJ GetStockObject(int Object);
// Makes a pen or brush current; returns the one it replaces (null on error).
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object);
// Outlines the rectangle with the pen and fills the inside with the brush;
// column Right and row Bottom are not drawn. What is drawn shows in the
// window at its next refresh.
bool Rectangle(HDC DC, int Left, int Top, int Right, int Bottom);
