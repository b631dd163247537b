// OpenGL contexts on windows in the steps Windows takes (pixel format, create, make current, swap,
// delete), so the viewport's context code reads as it would there.
#pragma once

#include <cstdint>

#include "toolkit/WindowDC.h"

// OpenGL rendering contexts on windows, in the steps Windows takes: get the
// window's device context, choose and set a pixel format, create a context
// (here, optionally sharing display lists and textures with another one:
// the toolkit fixes sharing at creation), make it current, swap, delete.
// The first pixel format set on a window gives it an OpenGL surface that
// covers its client area; the surface lives as long as the window.

// The layout of the Windows pixel format descriptor, 40 bytes.
struct TPixelFormatDescriptor {
    uint16_t nSize;
    uint16_t nVersion;
    uint32_t dwFlags;
    uint8_t iPixelType;
    uint8_t cColorBits;
    uint8_t cRedBits;
    uint8_t cRedShift;
    uint8_t cGreenBits;
    uint8_t cGreenShift;
    uint8_t cBlueBits;
    uint8_t cBlueShift;
    uint8_t cAlphaBits;
    uint8_t cAlphaShift;
    uint8_t cAccumBits;
    uint8_t cAccumRedBits;
    uint8_t cAccumGreenBits;
    uint8_t cAccumBlueBits;
    uint8_t cAccumAlphaBits;
    uint8_t cDepthBits;
    uint8_t cStencilBits;
    uint8_t cAuxBuffers;
    uint8_t iLayerType;
    uint8_t bReserved;
    uint32_t dwLayerMask;
    uint32_t dwVisibleMask;
    uint32_t dwDamageMask;
};
static_assert(sizeof(TPixelFormatDescriptor) == 40, "the descriptor has the Windows layout");

constexpr uint32_t PFD_DOUBLEBUFFER = 0x00000001;
constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
constexpr uint8_t PFD_TYPE_RGBA = 0;
constexpr uint8_t PFD_MAIN_PLANE = 0;

using HGLRC = struct TGLRenderContext *;

// A format number (1 or more) for the descriptor, 0 when no format fits:
// the descriptor must have nSize 40, nVersion 1, RGBA pixels, and ask for
// OpenGL support and drawing to a window.
int ChoosePixelFormat(HDC DC, const TPixelFormatDescriptor *Descriptor);
// Gives the window of DC the format. A window keeps the first format set on
// it: setting the same one again succeeds, another one fails.
bool SetPixelFormat(HDC DC, int Format, const TPixelFormatDescriptor *Descriptor);
// A new context for windows of DC's format, or null. With ShareWith, the new
// context shares display lists and textures with that one, if the driver
// can; if it cannot, the new context works unshared.
HGLRC CreateGLContext(HDC DC, HGLRC ShareWith = nullptr);
// Makes Context current on this thread, drawing to DC's window; true only
// when that worked. With both null, no context is current afterwards.
bool MakeGLContextCurrent(HDC DC, HGLRC Context);
// Shows what was drawn: swaps the buffers of DC's window, using the context
// last made current on it. False when there was nothing to swap; a window
// that is not on screen has nothing to show and is left alone. The window
// shows the frame opaque, as Windows does, whatever alpha was drawn: its
// alpha becomes 1 just before the swap (when the context is current there).
// Colours and GL state stay as they were.
bool SwapBuffers(HDC DC);
// Deletes a context (making it not current first, if it is).
bool DeleteGLContext(HGLRC Context);
// The context current on this thread through this API, or null.
HGLRC CurrentGLContext();
// Whether two contexts share display lists and textures.
bool GLContextsShare(HGLRC First, HGLRC Second);
