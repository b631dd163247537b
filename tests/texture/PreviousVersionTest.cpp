// The previous version: the memory rule for large textures, the hand-over that keeps or gives back
// the replaced texture, and a texture's move between slots with its revision.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdint>
#include <vector>

#include "support/GLContextTest.h"
#include "support/TexturePixels.h"
#include "texture/PreviousVersion.h"

namespace {

constexpr uint64_t GiB = uint64_t(1) << 30;

TEST(PreviousFits, KeepsUpTo8192AlwaysAndLargerOnlyWithRoomForTwo)
{
    // 16384 x 16384 with its levels: 1 GiB x 4 / 3.
    const uint64_t large = MipmappedTextureBytes(16384, 16384);
    EXPECT_EQ(large, 4 * GiB / 3);
    const struct {
        const char *Name;
        uint32_t Width, Height;
        uint64_t Available;
        bool Kept;
    } cases[] = {
        {"8192 square with no memory at all", 8192, 8192, 0, true},
        {"8192 x 1 with no memory", 8192, 1, 0, true},
        {"16384 x 1 with no memory", 16384, 1, 0, false},
        {"1 x 16384 with room for two", 1, 16384, 1 << 20, true},
        {"16384 square, room for one only", 16384, 16384, 2 * large - 1, false},
        {"16384 square, room for two", 16384, 16384, 2 * large, true},
        {"a side beyond any GL, all the memory there is", 1u << 31, 1u << 31, UINT64_MAX, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PreviousFits(c.Width, c.Height, c.Available), c.Kept) << c.Name;
}

class PreviousVersionTest : public GLContextTest {
protected:
    static void Fill(CTexture &Texture, uint32_t Width, uint32_t Height, uint8_t Value)
    {
        const std::vector<uint8_t> pixels(size_t(Width) * Height * 3, Value);
        Texture.UploadPixels(Width, Height, false, true, pixels.data());
        ASSERT_NE(Texture.GetId(), 0u);
    }
};

TEST_F(PreviousVersionTest, AMoveCarriesTheTextureAndItsRevision)
{
    TScopedTexture from, to;
    Fill(from, 4, 2, 9);
    Fill(to, 8, 8, 1);
    const uint32_t id = from.GetId(), replaced = to.GetId();
    const uint64_t revision = from.GetRevision();
    from.MoveTo(to);
    EXPECT_EQ(to.GetId(), id);
    EXPECT_EQ(to.GetWidth(), 4u);
    EXPECT_EQ(to.GetHeight(), 2u);
    EXPECT_NE(to.GetThumbnail(), nullptr);
    EXPECT_EQ(to.GetRevision(), revision) << "the revision names the pixels, wherever they are";
    EXPECT_FALSE(glIsTexture(replaced)) << "what the target held is released";
    EXPECT_EQ(from.GetId(), 0u);
    EXPECT_EQ(from.GetWidth(), 0u);
    EXPECT_EQ(from.GetThumbnail(), nullptr);
    EXPECT_NE(from.GetRevision(), revision);
    EXPECT_NE(from.GetRevision(), to.GetRevision());
    // An upload into the emptied one makes a texture of its own.
    Fill(from, 2, 2, 3);
    EXPECT_NE(from.GetId(), id);
    EXPECT_TRUE(glIsTexture(id));
}

TEST_F(PreviousVersionTest, KeepsOneVersionWithItsScores)
{
    CPreviousVersion previous([] { return uint64_t(0); });
    TScopedTexture first, second;
    Fill(first, 8, 8, 10);
    Fill(second, 16, 8, 20);
    const uint32_t firstId = first.GetId();
    TSeamScore score;
    score.X = 3.5;
    score.Y = 1.25;
    previous.Take(first, true, score);
    EXPECT_TRUE(previous.Held());
    EXPECT_EQ(previous.GetTexture().GetId(), firstId);
    EXPECT_EQ(first.GetId(), 0u);
    EXPECT_TRUE(previous.HasSeams());
    EXPECT_EQ(previous.GetSeams().X, 3.5);
    EXPECT_EQ(previous.NotKept(), "");

    previous.Take(second, false, score);
    EXPECT_EQ(previous.GetTexture().GetWidth(), 16u);
    EXPECT_FALSE(previous.HasSeams());
    EXPECT_FALSE(glIsTexture(firstId)) << "never more than one previous version";
    previous.Release();
    EXPECT_FALSE(previous.Held());
}

// 16384 x 1 is beyond the always-kept side yet tiny: the rule, not the
// machine, decides.
TEST_F(PreviousVersionTest, ALargeTextureIsGivenBackWhenMemoryIsShort)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GE(limit, 16384) << "the GL in the tests takes 16384-texel sides";
    uint64_t available = 0;
    CPreviousVersion previous([&] { return available; });
    TScopedTexture small, wide;
    Fill(small, 8, 8, 10);
    previous.Take(small, false, TSeamScore{});
    ASSERT_TRUE(previous.Held());
    const uint32_t smallId = previous.GetTexture().GetId();

    Fill(wide, 16384, 1, 30);
    const uint32_t wideId = wide.GetId();
    TSeamScore score;
    score.X = 2.0;
    previous.Take(wide, true, score);
    EXPECT_FALSE(previous.Held());
    EXPECT_EQ(previous.NotKept(), "too large");
    EXPECT_FALSE(glIsTexture(wideId));
    EXPECT_FALSE(glIsTexture(smallId)) << "the version before is not left standing either";
    EXPECT_EQ(wide.GetId(), 0u);
    // Its scores are still known.
    EXPECT_TRUE(previous.HasSeams());
    EXPECT_EQ(previous.GetSeams().X, 2.0);

    available = uint64_t(1) << 30;
    Fill(wide, 16384, 1, 40);
    previous.Take(wide, false, TSeamScore{});
    EXPECT_TRUE(previous.Held());
    EXPECT_EQ(previous.NotKept(), "");

    // A new picture on its way, of any size and with any memory free: the
    // large previous version gives way, so that it never stands beside the
    // picture shown and the new one.
    available = uint64_t(1) << 40;
    previous.MakeRoomFor(64, 64);
    EXPECT_FALSE(previous.Held());
    EXPECT_EQ(previous.NotKept(), "too large");
    previous.Release();
}

TEST_F(PreviousVersionTest, ASmallPreviousNeverGivesWay)
{
    CPreviousVersion previous([] { return uint64_t(0); });
    TScopedTexture small;
    Fill(small, 8192, 1, 10);
    previous.Take(small, false, TSeamScore{});
    previous.MakeRoomFor(16384, 16384);
    EXPECT_TRUE(previous.Held());
    previous.Release();
}

} // namespace
