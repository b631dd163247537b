// The cut-out's part of the picture program: the alpha test of the mipmap level a fragment
// samples, dithered, so a fence or a leaf keeps its coverage far off (see TCutoutLevels).
#pragma once

#include <cstdint>

#include "image/CutoutLevels.h"

// GLSL 1.20: uniforms and `float CutoutThreshold(vec2 st)`, the alpha at or
// above which the fragment at texture coordinates st is drawn (one half at
// level 0), placed before the program's main().
extern const char CutoutShadingSource[];

// Sets the function's uniforms in Program (in use) for the texture bound to
// GL_TEXTURE_2D on the active unit, Width x Height texels: its levels'
// tests and how its sampling picks levels.
void SetCutoutUniforms(uint32_t Program, uint32_t Width, uint32_t Height, const TCutoutLevels &Levels);
