// The sampling parameters a frame sets on each texture it draws with, so that what it shows
// depends on its state alone and not on what an upload or another view left on the texture.
#pragma once

#include <GL/gl.h>

#include "app/preview/PreviewState.h"

// Filters, wrapping, anisotropy, the whole chain of levels without bias, and
// the sRGB decoding the frame's colour path wants, on the bound texture.
void SetSampling(const TPreviewState &State, bool Mipmapped, GLfloat Anisotropy);

// Whether an sRGB texture bound is sampled as light or as its stored values
// (the difference view and data maps want the values); nothing where the
// context lacks EXT_texture_sRGB_decode.
void SetSrgbDecoding(bool Decode);
