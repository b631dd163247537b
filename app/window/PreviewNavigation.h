// Mouse navigation of the preview (zoom, pan, camera move and orbit), kept apart from the window
// so it works on a plain preview state and can be tested without one.
#pragma once

#include "app/preview/PreviewCommands.h"
#include "app/preview/PreviewState.h"
#include "toolkit/Control.h"

// Mouse navigation of the preview. In 2D the wheel scales up or down as the
// Scale Up and Scale Down commands do, with their clamp, but about the
// pointer, so that the texel under it stays there, and a drag with the left
// button moves the grid with the pointer, pixel for pixel at any scale. In the wall and floor
// views a left drag moves the camera in its own plane, a drag with Shift or
// with the middle button orbits it about the world's origin, and the wheel
// moves it along its view direction. Each call changes only the state it
// is given; the window compares states to know what to redraw.
class CPreviewNavigation {
public:
    // Camera travel of one wheel notch, in tile heights.
    static constexpr float ForwardPerNotch = 0.25f;
    // A drag with Ctrl held moves the material's light in any view: this
    // many degrees of azimuth per pixel across, of elevation per pixel up.
    static constexpr float LightDegreesPerPixel = 0.5f;

    void MouseDown(TPreviewState &State, TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMove(TPreviewState &State, TShiftState Shift, int X, int Y, int ClientHeight);
    void MouseUp(TPreviewState &State, TMouseButton Button, TShiftState Shift, int X, int Y, int ClientHeight);
    // Delta in eighths of a degree, 120 a notch, positive away from the user.
    void Wheel(TPreviewState &State, int Delta, int X, int Y, int ClientWidth, int ClientHeight);

    bool Dragging() const { return Drag != dragNone; }

private:
    void DragTo(TPreviewState &State, int X, int Y, int ClientHeight);

    enum TDrag { dragNone, dragMove, dragOrbit, dragLight } Drag = dragNone;
    int LastX = 0;
    int LastY = 0;
};

// The scale about a point: Scale becomes NewScale and the pan changes so that
// the point (X, Y) of the client area shows the same place of the grid.
void ScaleAbout(TPreviewState &State, float NewScale, float X, float Y, int ClientWidth, int ClientHeight);
