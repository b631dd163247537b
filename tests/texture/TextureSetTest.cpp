// Textures loaded from bitmap files, and sets of them loaded from folders.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gl/EntryPoints.h"
#include "support/GLContextTest.h"
#include "support/BmpFile.h"
#include "support/Image.h"
#include "support/StrBytes.h"
#include "support/TempFolder.h"
#include "support/TexturePixels.h"
#include "texture/Texture.h"
#include "texture/TextureSet.h"

namespace {

// Runs the texture loaders against real files in a temporary folder. Pixels from Gradient are
// encoded as bitmaps and written to the folder, LoadFromFile or LoadFolder reads them back, and
// the tests then check names, sizes, GL ids and, for single files, the pixels held by GL. A
// CTextureSet owns the textures in it, so a test either uses TScopedSet or calls Clear itself;
// LiveIds must run before that, while the ids still name something.
class TextureFileTest : public GLContextTest {};

using TextureSetTest = TextureFileTest;

// A set that gives back what it holds at the end of its scope.
struct TScopedSet : CTextureSet {
    // A failing ASSERT returns from the test body at once, so the set is cleared here rather than
    // by a last statement that might be skipped.
    ~TScopedSet() { Clear(); }
};

TString<char> Str(const std::string &text) { return TString<char>(text.c_str()); }

// Colours are 0xRRGGBB, row by row from y = 0. Red grows with x, green with y, and blue follows
// the diagonal, so a flipped or shifted picture differs from the right one. In a 16 by 8 picture
// the last pixel (15, 7) has red 255, green 255 and blue 22 * 16 % 256 = 96. The max() keeps a
// width or height of 1 from dividing by zero.
std::vector<uint32_t> Gradient(int width, int height)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(uint32_t(x * 255 / std::max(width - 1, 1)) << 16 | uint32_t(y * 255 / std::max(height - 1, 1)) << 8 |
                             uint32_t((x + y) * 16 % 256));
    return pixels;
}

// The pixels alone need 8 rows of 24 bytes, 192 in all, so 100 bytes end before the picture does.
std::string Damaged() { return EncodeBmp24(8, 8, Gradient(8, 8)).substr(0, 100); }

TEST_F(TextureFileTest, ALoadedBitmapIsNamedAfterItsFileWithItsSizeAndPixels)
{
    TTempFolder folder;
    const std::vector<uint32_t> pixels = Gradient(16, 8);
    folder.Write("brick.bmp", EncodeBmp24(16, 8, pixels));

    // The library builds its paths with backslashes.
    TScopedTexture texture(Str("before"));
    ASSERT_TRUE(texture.LoadFromFile(Str(folder.Path() + "\\brick.bmp")));
    EXPECT_EQ(Bytes(texture.GetName()), "brick");
    EXPECT_NE(texture.GetId(), 0u);
    EXPECT_EQ(texture.GetWidth(), 16u);
    EXPECT_EQ(texture.GetHeight(), 8u);
    EXPECT_FALSE(texture.GetHasAlpha());
    EXPECT_NE(texture.GetThumbnail(), nullptr);
    EXPECT_TRUE(ImagesMatch("loaded_brick", ImageFromColours(16, 8, pixels), TextureImage(texture)));
}

TEST_F(TextureFileTest, AnUpperCaseExtensionLoadsAndATopDownBitmapKeepsItsTopRowFirst)
{
    TTempFolder folder;
    TBmpLayout layout;
    layout.Width = 4;
    layout.Height = 4;
    layout.Bits = 24;
    // Bitmap rows normally run from the bottom up, and this flag marks the opposite order.
    // Gradient gives the four rows greens of 0, 85, 170 and 255, so a loader that ignored the flag
    // would show them upside down.
    layout.TopDown = true;
    layout.Pixels = Gradient(4, 4);
    folder.Write("BRICK.BMP", EncodeBmp(layout));
    TScopedTexture texture;
    ASSERT_TRUE(texture.LoadFromFile(Str(folder / "BRICK.BMP")));
    EXPECT_EQ(Bytes(texture.GetName()), "BRICK");
    EXPECT_TRUE(ImagesMatch("loaded_top_down", ImageFromColours(4, 4, layout.Pixels), TextureImage(texture)));
}

TEST_F(TextureFileTest, AFailedLoadLeavesTheTextureReleasedAndKeepsItsName)
{
    TTempFolder folder;
    folder.Write("old.bmp", EncodeBmp24(4, 4, Gradient(4, 4)));
    // The name has an accepted extension, but there is no file behind it to read.
    std::filesystem::create_directory(folder / "folder.bmp");
    struct TCase {
        const char *Name;
        std::string File;
        std::string Bytes;
        // False where the case needs no file written: one must stay missing, the other is the
        // directory made above.
        bool Write = true;
    };
    // An icon file's 6-byte header and 16-byte entry, followed by 48 zero bytes. The entry itself
    // stays zero, so it describes no image data.
    const std::string icon = [] {
        std::string bytes(6 + 16 + 48, '\0');
        bytes[2] = 1; // type: icon
        bytes[4] = 1; // one image
        return bytes;
    }();
    // The start of an enhanced metafile: record type 1 in the first byte and the signature at byte
    // 40, with the rest left at zero.
    std::string metafile(108, '\0');
    metafile[0] = 1;
    metafile.replace(40, 4, " EMF");
    const TCase cases[] = {
        {"missing file", "missing.bmp", "", false},
        {"unknown extension", "brick.png", EncodeBmp24(4, 4, Gradient(4, 4))},
        {"no extension", "brick", EncodeBmp24(4, 4, Gradient(4, 4))},
        {"icon", "brick.ico", icon},
        {"metafile", "brick.emf", metafile},
        {"damaged bitmap", "brick.bmp", Damaged()},
        {"empty bitmap file", "empty.bmp", std::string()},
        {"a folder", "folder.bmp", "", false},
    };
    for (const TCase &c : cases) {
        if (c.Write)
            folder.Write(c.File, c.Bytes);
        TScopedTexture texture;
        // Each case starts from a good load, so there is a GL texture, a size and a thumbnail to
        // lose when the next load fails.
        ASSERT_TRUE(texture.LoadFromFile(Str(folder / "old.bmp"))) << c.Name;
        // Kept here because GetId() is 0 after the failure, and the deletion can then be checked
        // only through the old number.
        const GLuint oldId = texture.GetId();
        ASSERT_TRUE(glIsTexture(oldId));

        EXPECT_FALSE(texture.LoadFromFile(Str(folder / c.File))) << c.Name;
        EXPECT_EQ(Bytes(texture.GetName()), "old") << c.Name;
        EXPECT_EQ(texture.GetId(), 0u) << c.Name;
        EXPECT_EQ(texture.GetWidth(), 0u) << c.Name;
        EXPECT_EQ(texture.GetHeight(), 0u) << c.Name;
        EXPECT_FALSE(texture.GetHasAlpha()) << c.Name;
        EXPECT_EQ(texture.GetThumbnail(), nullptr) << c.Name;
        EXPECT_FALSE(glIsTexture(oldId)) << c.Name << ": the old GL texture was not deleted";
    }
}

// Ids of the set's textures, each checked to name a live GL texture.
std::vector<GLuint> LiveIds(const CTextureSet &set)
{
    std::vector<GLuint> ids;
    // EXPECT rather than ASSERT, because a fatal assertion can't return from a function that gives
    // back a value. A dead id is still added, so ids[i] stays the id of Items[i].
    for (uint32_t i = 0; i < set.Textures.Count; ++i) {
        const GLuint id = set.Textures.Items[i]->GetId();
        EXPECT_TRUE(glIsTexture(id)) << "texture " << i;
        ids.push_back(id);
    }
    return ids;
}

TEST_F(TextureSetTest, LoadsEveryBitmapOfAFolderThatLoadsAndAddsThemAgainOnASecondCall)
{
    TTempFolder folder;
    folder.Write("brick.bmp", EncodeBmp24(8, 4, Gradient(8, 4)));
    folder.Write("Stone.BMP", EncodeBmp24(2, 2, Gradient(2, 2)));
    folder.Write("wood.bmp", EncodeBmp24(4, 16, Gradient(4, 16)));
    folder.Write("broken.bmp", Damaged());
    folder.Write("notes.txt", "not a bitmap");
    // The content is a valid bitmap, so its name alone must keep it out: ".bmp" has to be the end
    // of the name.
    folder.Write("brick.bmp.png", EncodeBmp24(8, 4, Gradient(8, 4)));
    std::filesystem::create_directory(folder / "more.bmp"); // matches the pattern, fails to load

    TScopedSet set;
    set.LoadFolder(Str(folder.Path()));
    ASSERT_EQ(set.Textures.Count, 3u);
    // The listing order is not assumed. The multiset sorts the names, capitals first, and would
    // still show a name loaded twice.
    std::multiset<std::string> names;
    for (uint32_t i = 0; i < set.Textures.Count; ++i)
        names.insert(Bytes(set.Textures.Items[i]->GetName()));
    EXPECT_EQ(names, (std::multiset<std::string>{"Stone", "brick", "wood"}));
    // Items holds pointers, so this one stays good when the second call adds more textures, and it
    // is compared again at the end.
    const CTexture *wood = set.Find(Str("wood"));
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(wood->GetWidth(), 4u);
    EXPECT_EQ(wood->GetHeight(), 16u);

    // Names already in the set are not skipped: three textures become six, the new ones after the
    // old.
    set.LoadFolder(Str(folder.Path()));
    ASSERT_EQ(set.Textures.Count, 6u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Bytes(set.Textures.Items[i + 3]->GetName()), Bytes(set.Textures.Items[i]->GetName()))
            << "the folder lists in the same order both times";
    const std::vector<GLuint> ids = LiveIds(set);
    // The std::set drops repeated ids, so a size of 6 means that no two textures share one.
    EXPECT_EQ(std::set<GLuint>(ids.begin(), ids.end()).size(), 6u) << "every texture has a GL texture of its own";
    EXPECT_EQ(set.Find(Str("wood")), wood) << "the earlier of two equal names is found";
}

TEST_F(TextureSetTest, AMissingOrEmptyFolderAddsNothing)
{
    TTempFolder folder;
    TScopedSet set;
    set.LoadFolder(Str(folder / "missing"));
    set.LoadFolder(Str(folder.Path()));
    EXPECT_EQ(set.Textures.Count, 0u);
    // A null array shows that no storage was taken for a folder that added nothing.
    EXPECT_EQ(set.Textures.Items, nullptr);
}

TEST_F(TextureSetTest, SixtyFiveBitmapsGrowTheArrayToTwoSteps)
{
    TTempFolder folder;
    // Each picture is one pixel of its own colour; the largest, 64 * 0x030201 = 0xC08040, still
    // has no carry between channels.
    for (int i = 0; i < 65; ++i)
        folder.Write("t" + std::to_string(i) + ".bmp", EncodeBmp24(1, 1, {uint32_t(i) * 0x030201u}));
    CTextureSet set;
    set.LoadFolder(Str(folder.Path()));
    EXPECT_EQ(set.Textures.Count, 65u);
    // 65 textures are one more than 64 slots can hold, so the array ends with 128 slots, 63 of
    // them free.
    EXPECT_EQ(set.Textures.Capacity, 128u);

    // The ids have to be read before Clear, which leaves no textures to ask.
    const std::vector<GLuint> ids = LiveIds(set);
    set.Clear();
    for (GLuint id : ids)
        EXPECT_FALSE(glIsTexture(id)) << "texture " << id << " outlived Clear";
    EXPECT_EQ(set.Textures.Items, nullptr);
    EXPECT_EQ(set.Textures.Count, 0u);
    EXPECT_EQ(set.Textures.Capacity, 0u);
}

TEST_F(TextureSetTest, FindComparesNamesByteForByteAndTakesTheEarliest)
{
    CTextureSet set;
    // The set takes these over once they are added, so the test has no delete of its own and
    // relies on Clear below.
    auto *brick = new CTexture(Str("brick"));
    auto *upper = new CTexture(Str("Brick"));
    auto *again = new CTexture(Str("brick"));
    auto *longer = new CTexture(Str("bricks"));
    set.Textures.Add(brick);
    set.Textures.Add(upper);
    set.Textures.Add(again);
    set.Textures.Add(longer);
    // Both brick and again have this name, and the one added first wins. The lookups below show
    // that case counts and that neither a shorter nor a longer name matches by its beginning.
    EXPECT_EQ(set.Find(Str("brick")), brick);
    EXPECT_EQ(set.Find(Str("Brick")), upper);
    EXPECT_EQ(set.Find(Str("bricks")), longer);
    EXPECT_EQ(set.Find(Str("BRICK")), nullptr);
    EXPECT_EQ(set.Find(Str("bric")), nullptr);
    EXPECT_EQ(set.Find(Str("")), nullptr);
    auto *unnamed = new CTexture;
    set.Textures.Add(unnamed);
    EXPECT_EQ(set.Find(Str("")), unnamed);

    // Textures that were never uploaded are deleted without GL calls.
    set.Clear();
    EXPECT_EQ(set.Textures.Count, 0u);
    EXPECT_EQ(set.Find(Str("brick")), nullptr);
}

TEST_F(TextureSetTest, ClearOnAnEmptySetLeavesNoStorage)
{
    CTextureSet set;
    set.Clear();
    EXPECT_EQ(set.Textures.Items, nullptr);
    EXPECT_EQ(set.Textures.Count, 0u);
    EXPECT_EQ(set.Textures.Capacity, 0u);
}

} // namespace
