// One step down a mipmap chain with GLU's box filter, so levels built on the processor match the
// chain GLU would build; also for 16-bit and half-float samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/PixelFormat.h"

// One step down a mipmap chain, as GLU takes it: the level below a Width x
// Height image of Bpp bytes a pixel (rows packed) is max(1, Width / 2) x
// max(1, Height / 2), each byte the rounded mean of the 2 x 2 bytes above
// it, or of the 2 along a side of 1. Large levels are shared out over two
// threads.
void HalveImage(const uint8_t *Source, uint32_t Width, uint32_t Height, size_t Bpp, uint8_t *Target);

// The same for pixels of any format: every sample the mean of the samples
// above it (16-bit rounded as 8-bit is, halves averaged as floats and
// rounded to the nearest half).
void HalveImage(const uint8_t *Source, uint32_t Width, uint32_t Height, TPixelFormat Format, uint8_t *Target);
