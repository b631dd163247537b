// A GPU texture file's own mip levels put into a texture that was uploaded whole (its levels
// built from level 0), for the paths that upload a whole image rather than bands.
#pragma once

#include <vector>

class CTexture;
class TPixelImage;
struct TStoredBlocks;

// Replaces levels 1, 2, ... of Texture (a mipmapped texture of the levels'
// format) by Levels, level 1 first, and the levels below them by ones built
// from the last of them, so that the texture samples the file's levels and
// not ones made from level 0. Nothing to do when Levels is empty. With
// Blocks (the file's full chain as stored), every level is the file's
// blocks instead where the driver takes their format (UploadStoredBlocks),
// and Levels serve only where it does not. Needs the texture's context
// current; leaves the binding as it was.
void PutStoredLevels(CTexture &Texture, const std::vector<TPixelImage> &Levels,
                     const TStoredBlocks *Blocks = nullptr);
