// Block-compressed files put into textures as their files store them, where the driver of the
// current context takes the format: what GL then samples is the file's own blocks.
#pragma once

#include <cstdint>

#include "image/BlockDecode.h"

class CTexture;
struct TStoredBlocks;

// On by default. Off, block-compressed files are decoded on the processor
// like every other picture, to compare the two ways and measure them.
extern bool BlocksAsStored;

// The internal format that holds Format's blocks as stored in the current
// context, or 0 when its driver does not list the extension: S3TC for BC1
// to BC3 (with EXT_texture_sRGB for their sRGB kinds), RGTC for BC4 and
// BC5, BPTC for BC6H and BC7. With Srgb the colour formats come in their
// sRGB kind; BC4, BC5 and BC6H hold data and have none. BC4 is held so that
// it samples grey, as its decoding shows it (LATC, or RGTC with its red
// swizzled into green and blue).
uint32_t StoredBlocksFormat(TBlockFormat Format, bool Srgb);

// Puts every level of Blocks (a full chain) into the GL texture named Id as
// stored, each level specified anew. Id names a texture without storage or
// one whose storage can be specified again (glTexImage2D's, not
// glTexStorage2D's). False, with the texture as it was, when BlocksAsStored
// is off, the context does not take the format (see StoredBlocksFormat),
// the levels are not a full chain of whole blocks, or GL refuses the first
// level. Works in whatever context is current on the calling thread; leaves
// the binding and the unpack alignment as they were.
bool UploadStoredBlocks(uint32_t Id, const TStoredBlocks &Blocks, bool Srgb);
// The same into Texture, which holds the same picture decoded: of the
// blocks' size, and an sRGB texture when the colour is to be sampled as
// light (the blocks then go in as the format's sRGB kind). Storage that
// cannot be specified again (the band builder's) makes way for a new name;
// the old one is deleted in the current context.
bool UploadStoredBlocks(CTexture &Texture, const TStoredBlocks &Blocks);

// Whether Texture's level 0 is held compressed, as a file stored it.
bool HeldAsStored(const CTexture &Texture);
// Whether a texture of this internal format is sampled as sRGB colour, the
// compressed kinds included.
bool SrgbInternalFormat(int Internal);

// For a texture held as stored: whether it is of the kind Srgb asks (a
// colour format in its sRGB kind or out of it); data formats, which have no
// sRGB kind, always are.
bool StoredKindFollows(const CTexture &Texture, bool Srgb);
// Makes such a texture of that kind from its own blocks, read back as GL
// holds them, every level; false when it already is or cannot be. Needs
// the owning context current; leaves the binding as it was.
bool MakeStoredKind(const CTexture &Texture, bool Srgb);
