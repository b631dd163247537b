// The block decoders against Mesa's own: blocks of random bits, every mode and corner the bits
// reach, uploaded as stored to the driver and read back decoded, texel for texel.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/BlockDecode.h"
#include "image/PixelImage.h"
#include "support/GLContextTest.h"

namespace {

class BlockDecodeGLTest : public GLContextTest {};

// The extension named exactly in the context's list.
bool HasExtension(const char *Name)
{
    const char *all = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    const std::string list = std::string(" ") + (all ? all : "") + " ";
    return list.find(std::string(" ") + Name + " ") != std::string::npos;
}

TEST_F(BlockDecodeGLTest, RandomBlocksDecodeAsTheDriverDecodesThem)
{
    struct TCase {
        const char *Name;
        TBlockFormat Format;
        GLenum Internal;
        const char *Extension;
        // Largest difference per channel: S3TC and RGTC leave the rounding
        // of their in-between values to the decoder (Mesa's RGTC values of
        // the six-value ramp lie up to 2 below the exact ones rounded);
        // BPTC is bit-exact.
        int Tolerance;
    };
    const TCase cases[] = {
        {"BC1", bfBc1Alpha, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, "GL_EXT_texture_compression_s3tc", 1},
        {"BC2", bfBc2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, "GL_EXT_texture_compression_s3tc", 1},
        {"BC3", bfBc3, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, "GL_EXT_texture_compression_s3tc", 1},
        {"BC4", bfBc4, GL_COMPRESSED_RED_RGTC1, "GL_ARB_texture_compression_rgtc", 2},
        {"BC5", bfBc5, GL_COMPRESSED_RG_RGTC2, "GL_ARB_texture_compression_rgtc", 2},
        {"BC6H", bfBc6h, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, "GL_ARB_texture_compression_bptc", 0},
        {"BC7", bfBc7, GL_COMPRESSED_RGBA_BPTC_UNORM, "GL_ARB_texture_compression_bptc", 0},
    };
    constexpr uint32_t side = 64; // 256 blocks
    std::mt19937 random(20261216);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(HasExtension(c.Extension)) << c.Extension;
        std::vector<uint8_t> blocks(size_t(BlockLevelBytes(c.Format, side, side)));
        for (uint8_t &b : blocks)
            b = uint8_t(random());
        if (c.Format == bfBc6h)
            // Every mode, the reserved ones too, in turn.
            for (size_t i = 0; i < blocks.size(); i += 16)
                blocks[i] = uint8_t((blocks[i] & 0xE0) | ((i / 16) % 32));

        TPixelImage ours;
        ASSERT_TRUE(ours.Allocate(side, side, DecodedFormat(c.Format)));
        DecodeBlockLevel(c.Format, blocks.data(), side, side, ours);

        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.Internal, side, side, 0, GLsizei(blocks.size()), blocks.data());
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const bool half = c.Format == bfBc6h;
        std::vector<uint16_t> driverHalves(size_t(side) * side * 3);
        std::vector<uint8_t> driverBytes(size_t(side) * side * 4);
        if (half)
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_HALF_FLOAT, driverHalves.data());
        else
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, driverBytes.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glDeleteTextures(1, &id);

        const size_t channels = ours.Format().Channels();
        int wrong = 0;
        for (uint32_t i = 0; i < side * side && wrong < 5; ++i)
            for (size_t ch = 0; ch < channels; ++ch) {
                int mine, theirs;
                if (half) {
                    uint16_t v;
                    std::memcpy(&v, ours.Data() + (size_t(i) * 3 + ch) * 2, 2);
                    mine = v;
                    theirs = driverHalves[size_t(i) * 3 + ch];
                } else {
                    mine = ours.Data()[size_t(i) * channels + ch];
                    // GL's red-only formats read back as (r, 0, 0): ours
                    // shows BC4 grey.
                    const size_t from = c.Format == bfBc4 ? 0 : ch;
                    theirs = driverBytes[size_t(i) * 4 + from];
                }
                if (std::abs(mine - theirs) > c.Tolerance) {
                    ADD_FAILURE() << "texel " << i % side << ", " << i / side << " (block " << (i / side / 4) * (side / 4) + (i % side) / 4
                                  << ") channel " << ch << ": " << mine << " here, " << theirs << " by the driver";
                    ++wrong;
                    break;
                }
            }
    }
}

} // namespace
