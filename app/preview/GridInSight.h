// The part of the 2D view's grid that lies in the client area: the quad cut to the screen and the
// border pixels that show, so that a frame's cost follows the screen's size, not the ring count.
#pragma once

#include <cstdint>
#include <vector>

#include "app/preview/PreviewRenderer.h"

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
