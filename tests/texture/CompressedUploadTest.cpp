// Block-compressed levels put into textures as stored: the file's own blocks in every level, in the
// kind (sRGB or not) of the texture they replace, and every case the driver must not get.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/BlockDecode.h"
#include "image/GpuTexture.h"
#include "image/LinearLight.h"
#include "image/PixelImage.h"
#include "image/StoredBlocks.h"
#include "support/GLContextTest.h"
#include "support/TexturePixels.h"
#include "texture/ColourRemake.h"
#include "texture/CompressedUpload.h"

namespace {

class CompressedUploadTest : public GLContextTest {
protected:
    void TearDown() override
    {
        SetSrgbFiltering(false);
        BlocksAsStored = true;
        GLContextTest::TearDown();
    }
};

// A full chain of random blocks (BC6H: every mode in turn, the reserved
// ones too).
TStoredBlocks RandomChain(TBlockFormat Format, uint32_t Side, std::mt19937 &Random)
{
    TStoredBlocks blocks;
    blocks.Format = Format;
    blocks.Width = blocks.Height = Side;
    for (uint32_t side = Side;; side /= 2) {
        std::vector<uint8_t> level(size_t(BlockLevelBytes(Format, side, side)));
        for (uint8_t &b : level)
            b = uint8_t(Random());
        if (Format == bfBc6h)
            for (size_t i = 0; i < level.size(); i += 16)
                level[i] = uint8_t((level[i] & 0xE0) | ((i / 16) % 32));
        blocks.Levels.push_back(level);
        if (side == 1)
            break;
    }
    return blocks;
}

TPixelImage Decoded(const TStoredBlocks &Blocks, size_t Level)
{
    const uint32_t side = std::max<uint32_t>(1, Blocks.Width >> Level);
    TPixelImage image;
    image.Allocate(side, side, DecodedFormat(Blocks.Format));
    DecodeBlockLevel(Blocks.Format, Blocks.Levels[Level].data(), side, side, image);
    return image;
}

GLint LevelParameter(GLuint Id, int Level, GLenum Name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, Id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, Level, Name, &value);
    return value;
}

TEST_F(CompressedUploadTest, EveryLevelHoldsTheFilesBlocksInTheKindOfTheTextureReplaced)
{
    struct TCase {
        const char *Name;
        TBlockFormat Format;
        bool Srgb;
        // Largest difference per channel between the driver's decoding and
        // ours (see BlockDecodeGLTest).
        int Tolerance;
    };
    const TCase cases[] = {
        {"BC1", bfBc1, false, 1},     {"BC1 sRGB", bfBc1, true, 1}, {"BC1 alpha sRGB", bfBc1Alpha, true, 1},
        {"BC2 sRGB", bfBc2, true, 1}, {"BC3", bfBc3, false, 1},     {"BC3 sRGB", bfBc3, true, 1},
        {"BC4", bfBc4, true, 2},      {"BC5", bfBc5, true, 2},      {"BC6H", bfBc6h, true, 0},
        {"BC7", bfBc7, false, 0},     {"BC7 sRGB", bfBc7, true, 0},
    };
    std::mt19937 random(20261217);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TStoredBlocks blocks = RandomChain(c.Format, 32, random);
        // The texture as the decoded picture made it, sRGB or not.
        SetSrgbFiltering(c.Srgb);
        TScopedTexture texture;
        ASSERT_TRUE(texture.UploadImage(Decoded(blocks, 0)));
        ASSERT_FALSE(HeldAsStored(texture));
        glBindTexture(GL_TEXTURE_2D, 0);

        ASSERT_TRUE(UploadStoredBlocks(texture, blocks));
        EXPECT_TRUE(HeldAsStored(texture));
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "the binding was not put back";
        const GLint internal = LevelParameter(texture.GetId(), 0, GL_TEXTURE_INTERNAL_FORMAT);
        // Colour keeps the kind of the texture it replaces; data stays data.
        const bool colour = c.Format != bfBc4 && c.Format != bfBc5 && c.Format != bfBc6h;
        EXPECT_EQ(SrgbInternalFormat(internal), c.Srgb && colour) << std::hex << internal;
        // BC4 samples grey, as decoded: luminance, or red swizzled into all
        // three. (A read-back shows neither: it gives either as red alone.)
        if (c.Format == bfBc4) {
            const bool swizzled = internal == GL_COMPRESSED_RED_RGTC1;
            GLint swizzle[4] = {};
            glBindTexture(GL_TEXTURE_2D, texture.GetId());
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
            EXPECT_TRUE(internal == GL_COMPRESSED_LUMINANCE_LATC1_EXT ||
                        (swizzled && swizzle[0] == GL_RED && swizzle[1] == GL_RED && swizzle[2] == GL_RED &&
                         swizzle[3] == GL_ONE))
                << std::hex << internal;
        }

        for (size_t level = 0; level < blocks.Levels.size(); ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            // The blocks themselves, not a re-encoding of them.
            ASSERT_EQ(size_t(LevelParameter(texture.GetId(), int(level), GL_TEXTURE_COMPRESSED_IMAGE_SIZE)),
                      blocks.Levels[level].size());
            std::vector<uint8_t> held(blocks.Levels[level].size());
            glGetCompressedTexImage(GL_TEXTURE_2D, GLint(level), held.data());
            EXPECT_EQ(held, blocks.Levels[level]);

            // Read back as the decoded picture shows it.
            const TPixelImage ours = Decoded(blocks, level);
            const size_t texels = size_t(ours.Width()) * ours.Height(), channels = ours.Format().Channels();
            std::vector<uint16_t> halves(texels * 3);
            std::vector<uint8_t> bytes(texels * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            if (c.Format == bfBc6h)
                glGetTexImage(GL_TEXTURE_2D, GLint(level), GL_RGB, GL_HALF_FLOAT, halves.data());
            else
                glGetTexImage(GL_TEXTURE_2D, GLint(level), GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            int wrong = 0;
            for (size_t i = 0; i < texels && wrong < 3; ++i)
                for (size_t ch = 0; ch < channels; ++ch) {
                    int mine, theirs;
                    if (c.Format == bfBc6h) {
                        uint16_t v;
                        std::memcpy(&v, ours.Data() + (i * 3 + ch) * 2, 2);
                        mine = v;
                        theirs = halves[i * 3 + ch];
                    } else {
                        mine = ours.Data()[i * channels + ch];
                        theirs = bytes[i * 4 + (c.Format == bfBc4 ? 0 : ch)];
                    }
                    if (std::abs(mine - theirs) > c.Tolerance) {
                        ADD_FAILURE() << "texel " << i << " channel " << ch << ": " << mine << " decoded, " << theirs
                                      << " sampled";
                        ++wrong;
                        break;
                    }
                }
        }
    }
}

TEST_F(CompressedUploadTest, TheSrgbChoiceChangesTheKindAndKeepsTheBlocks)
{
    // Turning sRGB filtering off and on again: colour blocks go in again in
    // the other kind, every level the file's; data blocks have no sRGB kind
    // and stay as they are.
    std::mt19937 random(11);
    for (const TBlockFormat format : {bfBc1, bfBc3, bfBc7, bfBc4}) {
        SCOPED_TRACE(BlockFormatName(format));
        const bool colour = format != bfBc4;
        const TStoredBlocks blocks = RandomChain(format, 16, random);
        SetSrgbFiltering(true);
        TScopedTexture texture;
        ASSERT_TRUE(texture.UploadImage(Decoded(blocks, 0)));
        ASSERT_TRUE(UploadStoredBlocks(texture, blocks));
        for (const bool srgb : {false, true}) {
            SetSrgbFiltering(srgb);
            // Each turn leaves colour of the kind the turn before asked.
            EXPECT_EQ(TextureFollowsSrgbChoice(texture), !colour);
            EXPECT_EQ(RemakeForSrgbChoice(texture), colour);
            EXPECT_TRUE(TextureFollowsSrgbChoice(texture));
            EXPECT_TRUE(HeldAsStored(texture));
            EXPECT_EQ(SrgbInternalFormat(LevelParameter(texture.GetId(), 0, GL_TEXTURE_INTERNAL_FORMAT)),
                      colour && srgb);
            for (size_t level = 0; level < blocks.Levels.size(); ++level) {
                std::vector<uint8_t> held(size_t(
                    LevelParameter(texture.GetId(), int(level), GL_TEXTURE_COMPRESSED_IMAGE_SIZE)));
                glGetCompressedTexImage(GL_TEXTURE_2D, GLint(level), held.data());
                EXPECT_EQ(held, blocks.Levels[level]) << "level " << level;
            }
        }
    }
}

TEST_F(CompressedUploadTest, WhatTheDriverMustNotGetLeavesTheTextureAsItWas)
{
    std::mt19937 random(7);
    const TStoredBlocks good = RandomChain(bfBc7, 16, random);
    TStoredBlocks shortChain = good;
    shortChain.Levels.pop_back();
    TStoredBlocks cutLevel = good;
    cutLevel.Levels[2].resize(cutLevel.Levels[2].size() - 1);
    TStoredBlocks otherSize = RandomChain(bfBc7, 8, random);
    const struct {
        const char *Name;
        const TStoredBlocks &Blocks;
        bool AsStored;
    } cases[] = {
        {"turned off", good, false},
        {"a level short", shortChain, true},
        {"a level cut", cutLevel, true},
        {"of another size", otherSize, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        BlocksAsStored = c.AsStored;
        TScopedTexture texture;
        ASSERT_TRUE(texture.UploadImage(Decoded(good, 0)));
        const std::vector<uint8_t> before = ReadTextureLevel(texture.GetId(), 0, true);
        EXPECT_FALSE(UploadStoredBlocks(texture, c.Blocks));
        EXPECT_FALSE(HeldAsStored(texture));
        EXPECT_EQ(ReadTextureLevel(texture.GetId(), 0, true), before);
    }
    BlocksAsStored = true;

    // Storage made once and for all (as an upload off the window's thread
    // makes it) cannot be specified again: GL refuses level 0 and the
    // texture keeps its picture.
    using TTexStorage2D = void(GLAPIENTRY *)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
    const auto texStorage2D = reinterpret_cast<TTexStorage2D>(GetGLProcAddress("glTexStorage2D"));
    ASSERT_NE(texStorage2D, nullptr);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    texStorage2D(GL_TEXTURE_2D, 5, GL_RGBA8, 16, 16);
    EXPECT_FALSE(UploadStoredBlocks(id, good, false));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the refusal was left behind";
    EXPECT_EQ(LevelParameter(id, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    glDeleteTextures(1, &id);

    // A fresh name takes the chain.
    glGenTextures(1, &id);
    EXPECT_TRUE(UploadStoredBlocks(id, good, false));
    EXPECT_EQ(LevelParameter(id, 4, GL_TEXTURE_COMPRESSED), GL_TRUE);
    glDeleteTextures(1, &id);
}

} // namespace
