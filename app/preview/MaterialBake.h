// The lit colour worked out once into a texture, in bands over frames, so that a lit frame draws
// about as cheaply as an unlit one while the light and the maps stay as they are.
#pragma once

#include <cstdint>

#include "app/preview/MaterialLighting.h"
#include "app/preview/PreviewState.h"

// A texture holding the lit colour of every texel of the albedo, with its
// alpha and a full chain of levels, in the albedo's storage (sRGB or not):
// drawn unlit in the albedo's place it shows what the live light shows in
// 2D, where the view comes from straight above. With mirrored tiles it
// holds the four ways a tile is mirrored (and lit), 2 x 2 tiles, and is
// sampled with the tiles' coordinates halved and plain repeat.
// For the perspective views, whose eye sees each point from its own side,
// the colour is lit without the highlight (but with occlusion), and
// SurfaceId names a second texture of the same size and layout with what
// the highlight needs: the normal, roughness and occlusion (see
// TMaterialTextures::SurfaceId). The frame adds the highlight live.
struct TLitBake {
    uint32_t Id = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool Mirrored = false;
    uint32_t SurfaceId = 0;
};

// The texture lit as the albedo: its GL name, size, whether it has alpha,
// and its revision (CTexture::GetRevision; 0 for unknown).
struct TLitAlbedo {
    uint32_t Id = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool HasAlpha = false;
    uint64_t Revision = 0;
};

// The bake for this frame's light and maps, or Id 0 when the frame is to
// be lit live: with the break-up (whose turned copies turn the light with
// them), without the textures' revisions (nothing then tells when the
// pixels change), or while the bake is still being worked out. One bake is
// held: going between 2D and the perspective views bakes again.
// Each call works out at most about a million texels of it, or makes the
// storage or builds the levels of one of its textures, so that a large
// material never holds a frame up for long; a change of light, maps or
// convention starts it again. Draws with the frame's drawing state set
// (no blending, tests or clipping) and leaves the framebuffer binding as
// it was, but the viewport, matrices, bound textures and program not.
TLitBake LitBakeFor(const TPreviewState &State, const TLitAlbedo &Texture, const TMaterialTextures &Maps);

// A bake is under way that the last frame waited for: the window draws
// again until it is complete.
bool LitBakeUnderWay();

// Texels worked out by one call of LitBakeFor at most (whole rows, at least
// one).
constexpr uint64_t LitBakeTexelsPerFrame = uint64_t(1) << 20;
