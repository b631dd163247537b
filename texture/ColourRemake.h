// A texture made again from its own level 0 when the choice between sRGB and plain filtering
// changes, so that the picture shown follows the choice without being read again.
#pragma once

class CTexture;

// Whether Texture is kept the way the current choice of sRGB filtering
// (SrgbFiltering) makes a texture of its format: an sRGB texture with levels
// averaged in light, or plain values. True for an empty texture.
bool TextureFollowsSrgbChoice(const CTexture &Texture);

// Makes Texture again from its level 0, as an upload of the same pixels
// would make it now: its levels built the chosen way, its revision new.
// Leaves it as it was when it already follows the choice, is empty, or its
// pixels cannot be read back or held. A texture that holds a file's blocks
// as stored keeps them and its levels: they go in again in the chosen kind
// (see MakeStoredKind). Needs the owning context current.
// Takes as long as an upload of the picture, on the calling thread.
bool RemakeForSrgbChoice(CTexture &Texture);
