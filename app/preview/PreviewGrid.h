// The preview's grid in figures: its extent in tiles, the 2D view's origin in pixels, and the part
// of the 2D grid in the client area (quad and border pixels), so a frame costs what the screen shows.
#pragma once

#include <cstdint>
#include <vector>

#include "app/preview/PreviewState.h"

// Half-extents of a view's grid: the columns and rows of tiles on each side
// of the origin, extra rings included.
struct TPreviewGrid {
    int Columns = 0;
    int Rows = 0;
};

TPreviewGrid PreviewGrid(const TPreviewState &State);

// The part of the grid a frame covers, in tile units: x from X0 to X1, y
// (up) from Y0 to Y1. An axis whose tiling is off keeps one tile: the one
// from 0 to 1, but for the floor's rows one in sight ahead of the camera.
struct TPreviewExtent {
    int X0, X1, Y0, Y1;
};

TPreviewExtent PreviewExtent(const TPreviewState &State);

// Where the corner of tile (0, 0) lies in the 2D view, in whole pixels from
// the client area's top left: the middle of the client area (rounded down)
// moved by the pan, rounded to whole pixels so that texels stay on whole
// pixels.
struct TPixelPoint {
    int X, Y;
};

TPixelPoint PreviewOrigin2D(const TPreviewState &State, int ClientWidth, int ClientHeight);

// A part of the grid in grid units (fractions allowed), as one quad.
struct TGridPart {
    float X0, X1, Y0, Y1;

    bool Empty() const { return !(X0 < X1 && Y0 < Y1); }
};

// The grid's extent as the quad to draw. In 2D that is only the part in
// sight, with a pixel to spare on each side so that its cut edges lie off
// screen: the texture coordinates are one linear function of the position
// wherever the quad is cut, so the pixels in sight sample the same texels,
// while the rasterizer no longer walks the rings off screen. Empty when
// nothing of the grid is in sight. The perspective views get the whole
// extent.
TGridPart GridInSight(const TPreviewState &State, uint32_t TextureWidth, uint32_t TextureHeight,
                      const TPreviewExtent &Extent, int ClientWidth, int ClientHeight);

// A rectangle of whole pixels, from the client area's top left; Right and
// Bottom exclusive.
struct TPixelRect {
    int Left, Top, Right, Bottom;
};

// The 2D borders, cut to the client area: the first pixel column of every
// tile and the column just right of the block, the first pixel row of every
// tile and the row just below the block. Rows leave out the columns'
// pixels, so that no pixel is tinted twice.
std::vector<TPixelRect> BorderRects2D(const TPreviewState &State, uint32_t TextureWidth, uint32_t TextureHeight,
                                      const TPreviewExtent &Extent, int ClientWidth, int ClientHeight);
