// Colour held as sRGB values and filtered as light: the sRGB transfer curve both ways, a mipmap
// halving step that averages light instead of values, and the tool's choice between the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/PixelFormat.h"

// Whether colour textures are sRGB textures whose levels are averaged in
// linear light, or plain values averaged as values, the way the first
// version filtered. Off in the library, whose uploads stay as they were
// specified (RGB textures, GLU's levels); the program turns it on for what
// it shows unless told otherwise (--srgb). Read by whoever starts an
// upload, on any thread; the choice travels with each picture from there on.
bool SrgbFiltering();
void SetSrgbFiltering(bool On);

// Whether a picture of this format is made an sRGB texture when sRGB
// filtering is on: 8-bit colour only. GL has no deeper sRGB format, so 16-bit
// and half-float pictures keep their values (and are filtered as values).
inline bool SrgbTextureFormat(TPixelFormat Format) { return Format.Sample == stUnorm8; }

// The sRGB curve: an 8-bit value as linear light in 0 .. 1, and linear light
// (clamped to 0 .. 1) as the nearest 8-bit value.
float SrgbToLinear(uint8_t Value);
uint8_t LinearToSrgb8(float Linear);

// One step down a mipmap chain as HalveImage takes it (the same sizes, the
// same pixels averaged), but for 8-bit colour the mean is taken of the light
// the sRGB values stand for and encoded back: a black and white checker
// halves to 188, not 128. Alpha is coverage, averaged as it is. Samples of
// 16 bits and halves are halved by HalveImage.
void HalveImageLinearLight(const uint8_t *Source, uint32_t Width, uint32_t Height, TPixelFormat Format,
                           uint8_t *Target);
