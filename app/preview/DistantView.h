// How the picture looks from a distance in the fragment program: sampled as light and written
// back in sRGB, mip levels tinted, and the repetition broken up by hex tiling.
#pragma once

#include <cstdint>
#include <string>

#include "app/preview/PreviewState.h"

// The program's part for these (GLSL 1.20, appended after the picture
// program's own source, which declares `Picture` and calls the two
// functions):
//   vec4 SamplePicture(vec2 st)   the texel at st, or the hex-tiled blend,
//                                 filtered as light and given back as sRGB
//   vec3 FinishColour(vec3 c, vec2 st)   the mip tint
extern const char DistantViewSource[];
// The defines the part reads, one a line, to go before it: BREAK_UP and
// TINT_LEVELS as the state asks, FRAME_IN_LIGHT for an sRGB texture (bound)
// sampled as light.
std::string DistantViewDefines(const TPreviewState &State);

// Whether the texture bound to GL_TEXTURE_2D is an sRGB texture: GL hands
// its texels over as linear light, and the frame has to encode them again.
bool BoundTextureIsSrgb();

// Whether an sRGB texture is sampled as light (filtered in light, the
// program encoding the frame again). Not under a software renderer: there
// the texels are sampled as stored (sRGB decoding skipped) with the fixed
// pipeline, so that minification still shows the levels averaged in light,
// while magnification and the blend between levels average values. The
// program once took tens of seconds a perspective frame there (its lookups
// sat in branches, which llvmpipe samples pixel by pixel); with one program
// a set of features it no longer does, but at 1920 x 1080 llvmpipe still
// draws the 2D view about 3.5 times as fast without it (46 ms against 161
// ms: its fast path for a plain textured quad), the wall about 1.8 times
// (139 against 253 ms) and the floor a little (113 against 129 ms), on two
// shared cores. Every frame at rest would pay that.
bool SampleSrgbAsLight();

// Whether the frame needs the program for what this part does: an sRGB
// texture (bound) sampled as light, mip tints or the break-up.
bool NeedsDistantView(const TPreviewState &State);

// Sets this part's uniforms in the program in use, for a texture of Width x
// Height texels.
void SetDistantViewUniforms(const TPreviewState &State, uint32_t Width, uint32_t Height);

// The anisotropy a view samples with: 1 in 2D (where every pixel is to
// show exactly one texel), else the state's choice, or the driver's largest
// when it has none or chose more than the driver offers. Needs a current
// context.
float PreviewAnisotropy(const TPreviewState &State);
// The driver's largest anisotropy; 1 without the extension.
float LargestAnisotropy();
