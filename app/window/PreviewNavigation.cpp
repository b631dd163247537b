// Mouse navigation: wheel zoom about the pointer and pixel-exact panning in 2D, camera moves and
// orbits in the wall and floor views, each only changing the state it is given.
#include "app/window/PreviewNavigation.h"

#include <algorithm>
#include <cmath>

namespace {

// Wall and floor: a drag across the whole height of the client area moves
// the camera by this many tile heights, or orbits it by this many radians.
constexpr float MovePerHeight = 4.0f;
constexpr float OrbitPerHeight = 3.14159265f;

} // namespace

void ScaleAbout(TPreviewState &State, float NewScale, float X, float Y, int ClientWidth, int ClientHeight)
{
    // The grid's origin is the middle of the client area (in whole pixels)
    // plus the pan; a point at distance d from it shows grid place d / Scale.
    const float factor = NewScale / State.Scale;
    const float originX = float(ClientWidth / 2) + State.PanX;
    const float originY = float(ClientHeight / 2) + State.PanY;
    State.PanX = X - (X - originX) * factor - float(ClientWidth / 2);
    State.PanY = Y - (Y - originY) * factor - float(ClientHeight / 2);
    State.Scale = NewScale;
}

void CPreviewNavigation::MouseDown(TPreviewState &State, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && (Shift & ssCtrl))
        Drag = dragLight;
    else if (Button == mbLeft)
        Drag = (Shift & ssShift) && State.TileMode != tmTile2D ? dragOrbit : dragMove;
    else if (Button == mbMiddle && State.TileMode != tmTile2D)
        Drag = dragOrbit;
    else
        return;
    LastX = X;
    LastY = Y;
}

void CPreviewNavigation::MouseMove(TPreviewState &State, TShiftState, int X, int Y, int ClientHeight)
{
    DragTo(State, X, Y, ClientHeight);
}

void CPreviewNavigation::MouseUp(TPreviewState &State, TMouseButton Button, TShiftState, int X, int Y,
                                 int ClientHeight)
{
    if (Button != mbLeft && Button != mbMiddle)
        return;
    DragTo(State, X, Y, ClientHeight);
    Drag = dragNone;
}

void CPreviewNavigation::DragTo(TPreviewState &State, int X, int Y, int ClientHeight)
{
    if (Drag == dragNone)
        return;
    const int dx = X - LastX, dy = Y - LastY;
    LastX = X;
    LastY = Y;
    if (dx == 0 && dy == 0)
        return;
    if (Drag == dragLight) {
        // Right turns the light clockwise seen from above, up raises it.
        State.LightAzimuth = std::fmod(State.LightAzimuth - float(dx) * LightDegreesPerPixel, 360.0f);
        if (State.LightAzimuth < 0.0f)
            State.LightAzimuth += 360.0f;
        State.LightElevation = std::clamp(State.LightElevation - float(dy) * LightDegreesPerPixel, 0.0f, 90.0f);
        return;
    }
    if (State.TileMode == tmTile2D) {
        State.PanX += float(dx);
        State.PanY += float(dy);
        return;
    }
    const float perPixel = 1.0f / float(std::max(ClientHeight, 1));
    if (Drag == dragOrbit) {
        State.Camera.OrbitY -= float(dx) * OrbitPerHeight * perPixel;
        State.Camera.OrbitX -= float(dy) * OrbitPerHeight * perPixel;
    } else {
        // The scene follows the pointer: the camera moves the other way.
        State.Camera.Right -= float(dx) * MovePerHeight * perPixel;
        State.Camera.Up += float(dy) * MovePerHeight * perPixel;
    }
}

void CPreviewNavigation::Wheel(TPreviewState &State, int Delta, int X, int Y, int ClientWidth, int ClientHeight)
{
    if (Delta == 0)
        return;
    if (State.TileMode != tmTile2D) {
        State.Camera.Forward += ForwardPerNotch * float(Delta) / 120.0f;
        return;
    }
    const float scale = (Delta > 0 ? ScaledUp(State) : ScaledDown(State)).Scale;
    if (scale == State.Scale)
        return;
    // About the middle of the pixel under the pointer.
    ScaleAbout(State, scale, float(X) + 0.5f, float(Y) + 0.5f, ClientWidth, ClientHeight);
}
