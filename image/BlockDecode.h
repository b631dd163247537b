// Decoders for the block-compressed texture formats games ship (BC1 to BC7): a 4 x 4 block of
// texels at a time, to the pixel formats the rest of the pipeline holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/PixelFormat.h"

class TPixelImage;

// The block formats. BC1 comes in two kinds: an opaque one (its
// transparent texel shown black, as GL's RGB kind samples it) and one with
// its one-bit alpha.
enum TBlockFormat : uint8_t { bfBc1, bfBc1Alpha, bfBc2, bfBc3, bfBc4, bfBc5, bfBc6h, bfBc7 };

// Bytes of one 4 x 4 block: 8 for BC1 and BC4, 16 for the rest.
size_t BlockBytes(TBlockFormat Format);
// The pixel format a block format decodes to: BC6H to half floats (RGB),
// BC1 without alpha, BC4 (grey) and BC5 (red and green) to RGB8, the rest
// to RGBA8.
TPixelFormat DecodedFormat(TBlockFormat Format);
// The short name users know the format by ("BC7").
const char *BlockFormatName(TBlockFormat Format);

// One block to 16 texels, rows of 4 top first, RGBA 8 bits each (BC6H
// excluded).
void DecodeBlockRgba8(TBlockFormat Format, const uint8_t *Block, uint8_t Texels[64]);
// One unsigned BC6H block to 16 texels of RGB half floats. Reserved modes
// give black, as the format's decoders do.
void DecodeBc6hBlock(const uint8_t *Block, uint16_t Texels[48]);

// Bytes of a Width x Height level of blocks (partial blocks at the edges
// whole), or 0 when that overflows.
uint64_t BlockLevelBytes(TBlockFormat Format, uint32_t Width, uint32_t Height);
// Decodes a level of Width x Height texels from Data (BlockLevelBytes of
// it) into Image, which must be Width x Height of DecodedFormat(Format).
void DecodeBlockLevel(TBlockFormat Format, const uint8_t *Data, uint32_t Width, uint32_t Height,
                      TPixelImage &Image);
