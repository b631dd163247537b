// CGpuTexture: what the readers of GPU texture files (DDS, KTX 2.0) share once their headers are
// read: where each stored level lies, how its texels are laid out, and their decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/BlockDecode.h"
#include "image/PictureDecoder.h"

// Texels stored as they are sampled: a fixed number of bytes a texel and the
// byte offset of each of red, green, blue and alpha (-1: not stored; a
// missing colour reads 0, a missing alpha opaque), 8 or 16 bits a sample.
struct TPlainTexels {
    int Bytes = 4;
    int Offset[4] = {0, 1, 2, 3};
    bool Wide = false;
};

class CGpuTexture : public CPictureDecoder {
public:
    TStatus Decode(TPixelImage &Image) override { return DecodeLevel(0, Image); }
    uint32_t StoredLevels() const override { return uint32_t(FLevels.size()); }
    TStatus DecodeLevel(uint32_t Level, TPixelImage &Image) override;
    // Only for a full chain: one texture holds one internal format, and the
    // levels a short chain leaves out are built from decoded texels, so a
    // file with fewer levels is decoded whole (level 0 alone included).
    std::shared_ptr<const TStoredBlocks> StoredBlocks() override;

protected:
    struct TLevel {
        const uint8_t *Data = nullptr;
        uint64_t Bytes = 0;
    };
    // Sets the layout of block-compressed texels (FFormat and the stored
    // format's name with it).
    void SetBlocks(TBlockFormat Format);
    // Sets plain texels, HasAlpha and 16 bits from Layout, named Name.
    void SetPlain(const TPlainTexels &Layout, const char *Name);
    // A level's bytes as its texels are laid out (inflated, for a
    // supercompressed file) into Bytes; false when they cannot be had.
    virtual bool LevelTexels(uint32_t Level, std::vector<uint8_t> &Bytes);
    // Bytes a level of this size holds in the file's layout (0 on overflow).
    uint64_t LevelBytes(uint32_t Level) const;
    // Refuses with a reason.
    TStatus Refuse(std::string Reason)
    {
        FRefusal = std::move(Reason);
        return dsRefused;
    }
    // The checks every reader ends its Open with: a size above 0, no more
    // levels than the chain has (Levels 0 is taken as 1).
    bool ChainFits(uint32_t Levels) const;
    // Appends " + file mipmaps" to the stored format when there are levels
    // below the first.
    void NameLevels();

    bool FBlocks = false;
    TBlockFormat FBlock = bfBc1;
    TPlainTexels FPlain;
    std::vector<TLevel> FLevels;
};

// The levels of a full chain for a Width x Height texture: down to 1 x 1.
uint32_t FullChainLevels(uint32_t Width, uint32_t Height);
