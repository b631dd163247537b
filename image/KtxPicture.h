// CKtxPicture: KTX 2.0 files holding one 2D texture (one face, one layer), 8-bit and 16-bit
// uncompressed or BC1 to BC7, plain or Zstandard-supercompressed, with the file's mip levels.
#pragma once

#include <vector>

#include "image/GpuTexture.h"

// Told by its identifier. The KTXorientation key is honoured (rows stored
// bottom first or columns right to left are turned to the usual order).
// Cube maps, arrays, 3D textures, Basis Universal, ASTC and ETC payloads
// are refused with a reason; a level index that points past the end, or a
// Zstandard stream that does not inflate to the level's size, does not
// decode.
class CKtxPicture : public CGpuTexture {
public:
    TStatus Open(const uint8_t *Data, size_t Size, const std::string &Type) override;
    TStatus DecodeLevel(uint32_t Level, TPixelImage &Image) override;
    // None for a file stored in another orientation: turning it is done on
    // decoded texels (a block's texels cannot be reordered in place).
    std::shared_ptr<const TStoredBlocks> StoredBlocks() override;

protected:
    bool LevelTexels(uint32_t Level, std::vector<uint8_t> &Bytes) override;

private:
    bool FZstd = false;
    bool FFlipRows = false;
    bool FFlipColumns = false;
};
