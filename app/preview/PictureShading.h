// The fragment program that shows a picture's alpha (over a checker, cut out, ignored or as grey)
// and its exposure; frames without either draw through the fixed pipeline as they always did.
#pragma once

#include <cstdint>

#include "app/preview/MaterialLighting.h"
#include "app/preview/PreviewState.h"
#include "image/CutoutLevels.h"

// What the program needs to know of the texture drawn: its size in texels
// and whether it has alpha.
struct TShadedTexture {
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool HasAlpha = false;
    // Its mipmap levels' cut-out thresholds.
    TCutoutLevels Cutout;
    // The material's other maps, used while the frame is lit.
    TMaterialTextures Material{};
};

// The two greys of the checker behind transparent texels, and the side of
// its squares: in screen pixels in 2D, in texels on the wall and floor,
// where the checker lies on the surface.
constexpr float CheckerLight = 0.8f, CheckerDark = 0.6f;
constexpr int CheckerSquare = 8;

// Whether a frame of this state and texture needs the program: a picture
// with alpha in any mode but amOpaque, or any exposure but 0.
bool NeedsPictureShading(const TPreviewState &State, const TShadedTexture &Texture);

// Puts the program in use for the texture's quad (the texture bound to unit
// 0), made in the current context on first use and kept for its later
// frames. False, with the fixed pipeline left in use, when the frame needs
// no program or the context cannot make one.
bool BeginPictureShading(const TPreviewState &State, const TShadedTexture &Texture);
// Puts in use the program that writes the lit colour of the texture bound
// to unit 0, sampled as stored, with its alpha, for the state's light and
// the texture's maps: the colour a lit 2D frame shows, worked out once into
// a texture. With Surface, the colour is lit without the highlight (which
// depends on the eye) and goes to the first of two draw buffers; the second
// takes the surface that the highlight needs (see MaterialLighting.h). False
// when the state is unlit or the context cannot make it.
bool BeginLitBake(const TPreviewState &State, const TShadedTexture &Texture, bool Surface = false);
// Back to the fixed pipeline (for the overlays).
void EndPictureShading();
