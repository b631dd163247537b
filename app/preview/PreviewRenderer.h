// Drawing one preview frame into the current GL context (2D, wall or floor), shared by the window
// and --render, plus a per-tile reference renderer to check and time it against.
#pragma once

#include <cstdint>

#include "app/preview/MaterialLighting.h"
#include "app/preview/PreviewGrid.h"
#include "app/preview/PreviewState.h"
#include "image/CutoutLevels.h"

// The GL texture a preview frame tiles: its name in the current context and
// its size in texels. Id 0 means there is nothing to show.
struct TPreviewTexture {
    uint32_t Id = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    // The seam heat overlay: an alpha texture laid over the texture with
    // the same coordinates (any size); 0 when there is none.
    uint32_t HeatId = 0;
    // The picture has alpha: it is shown as the state's alpha mode says.
    bool HasAlpha = false;
    // With the state's Difference: the previous version, of the same size,
    // whose difference from the texture the frame shows; 0 for none.
    uint32_t DifferenceId = 0;
    // The repetition heat overlay (an alpha texture over the tile, any
    // size), drawn with the state's RepetitionHeat; 0 for none.
    uint32_t RepetitionHeatId = 0;
    // The cut-out thresholds of the texture's mipmap levels.
    TCutoutLevels Cutout{};
    // The material's other maps, lit with the texture as its albedo.
    TMaterialTextures Material{};
    // The texture's revision (CTexture::GetRevision), which tells a lit
    // frame that the colour it worked out before still holds; 0 for
    // unknown.
    uint64_t Revision = 0;

    bool operator==(const TPreviewTexture &) const = default;
};

// The colour of tile borders: drawn over the texture at half coverage.
constexpr float BorderRed = 1.0f, BorderGreen = 0.0f, BorderBlue = 1.0f, BorderAlpha = 0.5f;

// Draws one preview frame into the current context: sets the GL viewport
// to the area of ClientWidth x ClientHeight pixels, clears it to black and
// tiles the texture over the view's grid as one quad with repeating texture
// coordinates. In 2D the grid is snapped to whole pixels, so that at scale 1
// and above every texel covers exactly its own square of pixels whatever the
// client size. Nothing but the clear happens without a texture, without a
// client area or without the GL entry points.
// Offset and mirror shift and wrap the texture coordinates; borders and the
// seam heat are drawn over the tiles with blending. In 2D a border is the
// first pixel column and row of each tile (and the pixel column and row just
// beyond the last tile), tinted, never replaced: no texel row or column is
// hidden at any scale.
// With the state's Difference and a DifferenceId, the tiles show the absolute
// difference of the two textures per channel, four times over (clamped), black
// where they are equal; sampled as the texture would be, so in 2D at scale 1
// and above every pixel shows the difference of its own two texels.
// A frame is a function of its arguments and the texture's pixels: it sets
// every GL state it draws with, the sampling parameters of both textures
// included (filters, wrapping, levels, and the anisotropy: 1 in 2D, the
// driver's largest in the perspective views), whatever an earlier frame,
// view or upload left. Leaves texturing on and the model-view matrix
// current.
void RenderPreview(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth, int ClientHeight);

// The same frame drawn one quad per tile, as immediate-mode tiling would: the
// reference the one-quad frame is checked and timed against.
void RenderPreviewPerTile(const TPreviewState &State, const TPreviewTexture &Texture, int ClientWidth,
                          int ClientHeight);
