// Level bookkeeping and texel decoding shared by the DDS and KTX 2.0 readers.
#include "image/GpuTexture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "image/PixelImage.h"
#include "image/StoredBlocks.h"

// Turns the levels a reader has located in a GPU texture file into pixels, or hands over their
// compressed blocks as stored. A reader sets the size, picks the layout through SetBlocks or
// SetPlain and fills FLevels; level sizes, checks and decoding work from that shared state.
// DecodeLevel reads straight from where FLevels points, while StoredBlocks copies through the
// virtual LevelTexels, so a reader can supply the bytes its own way.
uint32_t FullChainLevels(uint32_t Width, uint32_t Height)
{
    uint32_t levels = 1;
    // The longer side alone decides: 640 x 480 goes 640, 320, 160, 80, 40, 20, 10, 5, 2, 1, which
    // is 10 levels.
    for (uint32_t side = std::max(Width, Height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

void CGpuTexture::SetBlocks(TBlockFormat Format)
{
    FBlocks = true;
    FBlock = Format;
    FFormat = DecodedFormat(Format);
    FStoredFormat = BlockFormatName(Format);
}

void CGpuTexture::SetPlain(const TPlainTexels &Layout, const char *Name)
{
    FBlocks = false;
    FPlain = Layout;
    // Without an alpha offset the picture has no alpha channel, so only a missing colour reaches
    // the zero fill in DecodeLevel.
    FFormat = {Layout.Offset[3] >= 0, Layout.Wide ? stUnorm16 : stUnorm8};
    FStoredFormat = Name;
}

uint64_t CGpuTexture::LevelBytes(uint32_t Level) const
{
    const uint32_t width = std::max<uint32_t>(1, FWidth >> Level), height = std::max<uint32_t>(1, FHeight >> Level);
    if (FBlocks)
        return BlockLevelBytes(FBlock, width, height);
    // Under 2^64 for any sides of 32 bits only at up to 4 bytes a texel.
    const uint64_t texels = uint64_t(width) * height;
    // Dividing first finds an overflow before the product can wrap; callers take 0 as a level that
    // cannot be had.
    return texels > UINT64_MAX / uint64_t(FPlain.Bytes) ? 0 : texels * uint64_t(FPlain.Bytes);
}

bool CGpuTexture::ChainFits(uint32_t Levels) const
{
    // Capping the count at the full chain also keeps later shifts by a level number below 32.
    return FWidth > 0 && FHeight > 0 && std::max<uint32_t>(Levels, 1) <= FullChainLevels(FWidth, FHeight);
}

void CGpuTexture::NameLevels()
{
    if (FLevels.size() > 1)
        FStoredFormat += " + file mipmaps";
}

CPictureDecoder::TStatus CGpuTexture::DecodeLevel(uint32_t Level, TPixelImage &Image)
{
    if (Level >= FLevels.size())
        return dsInvalid;
    const uint32_t width = std::max<uint32_t>(1, FWidth >> Level), height = std::max<uint32_t>(1, FHeight >> Level);
    if (Image.Width() != width || Image.Height() != height || Image.Format() != FFormat ||
        FLevels[Level].Bytes < LevelBytes(Level))
        return dsInvalid;
    const uint8_t *data = FLevels[Level].Data;
    if (FBlocks) {
        DecodeBlockLevel(FBlock, data, width, height, Image);
        return dsOk;
    }
    const size_t channels = FFormat.Channels(), sample = FFormat.SampleBytes();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t *out = Image.Row(y);
        // Rows are packed without padding, as LevelBytes counts them: row 2 of a 5-wide, 3-byte
        // layout starts at byte 30.
        const uint8_t *in = data + size_t(y) * width * size_t(FPlain.Bytes);
        for (uint32_t x = 0; x < width; ++x, in += FPlain.Bytes, out += channels * sample)
            for (size_t c = 0; c < channels; ++c) {
                const int offset = FPlain.Offset[c];
                if (sample == 1) {
                    out[c] = offset >= 0 ? in[offset] : 0;
                } else {
                    // Stored little-endian; held in the machine's order.
                    const uint16_t v = offset >= 0 ? uint16_t(in[offset] | in[offset + 1] << 8) : 0;
                    std::memcpy(out + 2 * c, &v, 2);
                }
            }
    }
    return dsOk;
}

bool CGpuTexture::LevelTexels(uint32_t Level, std::vector<uint8_t> &Bytes)
{
    const uint64_t bytes = Level < FLevels.size() ? LevelBytes(Level) : 0;
    // A level out of range gives 0 bytes too, so this first test keeps FLevels from being indexed
    // past its end.
    if (bytes == 0 || FLevels[Level].Bytes < bytes)
        return false;
    Bytes.assign(FLevels[Level].Data, FLevels[Level].Data + bytes);
    return true;
}

std::shared_ptr<const TStoredBlocks> CGpuTexture::StoredBlocks()
{
    if (!FBlocks || FLevels.size() != FullChainLevels(FWidth, FHeight))
        return nullptr;
    // Running out of memory is reported as having no stored blocks, not as an exception.
    try {
        auto blocks = std::make_shared<TStoredBlocks>();
        blocks->Format = FBlock;
        blocks->Width = FWidth;
        blocks->Height = FHeight;
        blocks->Levels.resize(FLevels.size());
        for (uint32_t level = 0; level < FLevels.size(); ++level)
            if (!LevelTexels(level, blocks->Levels[level]))
                return nullptr;
        return blocks;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
