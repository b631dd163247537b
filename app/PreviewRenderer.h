#pragma once

#include <cstdint>

#include "app/PreviewState.h"

// The GL texture a preview frame tiles: its name in the current context and
// its size in texels. Id 0 means there is nothing to show.
struct TPreviewTexture {
    uint32_t Id = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;

    bool operator==(const TPreviewTexture &) const = default;
};

// Half-extents of a view's grid: the columns and rows of tiles on each side
// of the origin, extra rings included.
struct TPreviewGrid {
    int Columns = 0;
    int Rows = 0;
};

TPreviewGrid PreviewGrid(const TPreviewState &State);

// Draws one preview frame into the current context: clears the area of
// ClientWidth x ClientHeight pixels (the GL viewport must already cover it)
// to black and tiles the texture over the view's grid as one quad with
// repeating texture coordinates. In 2D the grid is snapped to whole pixels,
// so that at scale 1 and above every texel covers exactly its own square of
// pixels whatever the client size. Nothing but the clear happens without a
// texture, without a client area or without the GL entry points. Leaves
// texturing on and the model-view matrix current; sets the texture's
// filters and wrapping (and, in the perspective views, its anisotropy).
void RenderPreview(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth, int ClientHeight);

// The same frame drawn one quad per tile, as immediate-mode tiling would: the
// reference the one-quad frame is checked and timed against.
void RenderPreviewPerTile(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth,
                          int ClientHeight);
