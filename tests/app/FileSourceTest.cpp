// Pictures opened from files, followed through saves, dropped onto the
// window; and the clipboard followed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MainFixture.h"
#include "platform/DropTarget.h"
#include "platform/FileWatcher.h"
#include "support/BmpFile.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string SolidBmp(int width, int height, uint32_t rgb)
{
    return EncodeBmp24(width, height, std::vector<uint32_t>(size_t(width) * size_t(height), rgb));
}

// Writes a picture of another type with ImageMagick, from a solid BMP.
std::string Converted(const TTempFolder &folder, const std::string &name, int width, int height, uint32_t rgb,
                      const std::string &options = "")
{
    const std::string bmp = folder.Write(name + ".source.bmp", SolidBmp(width, height, rgb));
    const std::string path = folder / name;
    const std::string command = "convert " + bmp + " " + options + " " + path + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

// An uncompressed TGA 2.0 file, top row first: what the toolkit's reader
// takes. TGA has no signature; only its name and footer tell it apart.
std::string SolidTga(int width, int height, uint32_t rgb)
{
    std::string tga(18, '\0');
    tga[2] = 2; // true colour, uncompressed
    tga[12] = char(width & 0xFF);
    tga[13] = char(width >> 8);
    tga[14] = char(height & 0xFF);
    tga[15] = char(height >> 8);
    tga[16] = 24;
    tga[17] = 0x20; // top-left origin
    for (int i = 0; i < width * height; ++i)
        tga += {char(rgb & 0xFF), char((rgb >> 8) & 0xFF), char((rgb >> 16) & 0xFF)};
    tga += std::string(8, '\0') + "TRUEVISION-XFILE." + '\0';
    return tga;
}

// The window shown at 160 x 120, its first frame drawn, the placeholder
// up; files live in a folder of the test's own.
class FileSourceTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        ShowFirstFrame(160, 120);
    }

    // Waits until the texture has this size.
    bool WaitForTexture(uint32_t width, uint32_t height, int timeoutMs = 10000)
    {
        return WaitUntil([&] { return Form->GetTexture().GetWidth() == width && Form->GetTexture().GetHeight() == height; },
                         timeoutMs);
    }

    // Waits until nothing is being loaded.
    bool Settled() { return WaitUntil([&] { return !Form->Pasting(); }); }

    // The colour in the middle of the next frame: the tiled picture's.
    uint32_t Shown() { return Frame().Rgb(80, 60); }

    TTempFolder Folder;
};

TEST_F(FileSourceTest, EveryPictureTypeOpensAndNamesTheTitle)
{
    const struct {
        const char *Name;
        const char *Options; // null: written here, not by ImageMagick
        bool Exact;          // lossless: the colour comes through unchanged
    } types[] = {
        {"brick.png", "", true}, {"brick.bmp", "", true},  {"brick.gif", "", true},
        {"brick.jpg", "", false}, {"brick.tga", nullptr, true}, {"brick.tif", "", true},
        {"brick.webp", "-define webp:lossless=true", true},
    };
    uint32_t colour = 0x204080;
    for (const auto &t : types) {
        SCOPED_TRACE(t.Name);
        colour ^= 0x00FF00;
        const std::string path =
            t.Options ? Converted(Folder, t.Name, 16, 8, colour, t.Options) : Folder.Write(t.Name, SolidTga(16, 8, colour));
        Form->OpenFile(path);
        ASSERT_TRUE(WaitForTexture(16, 8));
        ASSERT_TRUE(Settled());
        EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
        EXPECT_EQ(CaptionWithoutSeams(), std::string("Texture Tessellon - ") + t.Name + " (16 x 8)");
        EXPECT_EQ(Form->GetFiles().Path(), fs::absolute(path).lexically_normal().string());
        if (t.Exact) {
            EXPECT_EQ(Shown(), colour);
        }
        // The next type starts from another size, so the wait above proves
        // the load.
        Form->OpenFile(Folder.Write("reset.bmp", SolidBmp(4, 4, 0)));
        ASSERT_TRUE(WaitForTexture(4, 4));
    }
}

TEST_F(FileSourceTest, AnOpenThatFailsSaysWhyInABoxAndChangesNothing)
{
    Form->OpenFile(Folder.Write("good.bmp", SolidBmp(8, 8, 0xFF0000)));
    ASSERT_TRUE(WaitForTexture(8, 8));
    const std::string title = CaptionWithoutSeams();
    const struct {
        const char *Name;
        bool Exists;
        std::string Bytes;
        const char *Message;
    } cases[] = {
        {"wide.bmp", true, SolidBmp(100, 64, 0x00FF00), "Bitmap size is not power of two"},
        {"tall.bmp", true, SolidBmp(64, 100, 0x00FF00), "Bitmap size is not power of two"},
        {"words.png", true, "these are words, not a picture", "Invalid bitmap in the file"},
        {"empty.png", true, "", "Invalid bitmap in the file"},
        {"missing.png", false, "", "The file is missing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        const std::string path = c.Exists ? Folder.Write(c.Name, c.Bytes) : Folder / c.Name;
        Form->OpenFile(path);
        ASSERT_TRUE(WaitUntil([&] { return !Messages.empty(); }));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.Message});
        EXPECT_EQ(Form->GetTexture().GetWidth(), 8u);
        EXPECT_EQ(CaptionWithoutSeams(), title);
        EXPECT_EQ(Form->GetFiles().Path(), fs::absolute(Folder / "good.bmp").string());
    }
    EXPECT_EQ(Shown(), 0xFF0000u);
}

TEST_F(FileSourceTest, SavesReloadAndAFailedReloadWaitsInTheTitleForTheNextGoodSave)
{
    const std::string path = Folder.Write("wall.bmp", SolidBmp(16, 16, 0xFF0000));
    Form->OpenFile(path);
    ASSERT_TRUE(WaitForTexture(16, 16));
    Form->mTileFloorClick(nullptr);
    Form->mScaleUpClick(nullptr);

    // A save the way most editors save: a new file renamed over the old.
    const std::string saved = Folder.Write(".wall.bmp.new", SolidBmp(32, 16, 0x00FF00));
    fs::rename(saved, path);
    ASSERT_TRUE(WaitForTexture(32, 16));
    EXPECT_EQ(CaptionWithoutSeams(), "Texture Tessellon - wall.bmp (32 x 16)");
    // The view is as it was.
    EXPECT_EQ(Form->GetPreviewState(), (TPreviewState{.TileMode = tmTileFloor, .Scale = 2.0f}));
    Form->mResetClick(nullptr);

    // Saves that cannot be shown keep the last good picture and say why in
    // the title, never in a box.
    const struct {
        const char *Name;
        std::string Bytes; // empty: the file is deleted
        const char *Problem;
    } failures[] = {
        {"not a power of two", SolidBmp(100, 64, 0x0000FF), "Bitmap size is not power of two"},
        {"not a picture", "half a picture", "Invalid bitmap in the file"},
        {"deleted", "", "The file is missing"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.Name);
        if (f.Bytes.empty())
            fs::remove(path);
        else
            Folder.Write("wall.bmp", f.Bytes);
        const std::string expected = std::string("Texture Tessellon - wall.bmp (32 x 16) - not reloaded: ") + f.Problem;
        ASSERT_TRUE(WaitUntil([&] { return CaptionWithoutSeams() == expected; })) << CaptionWithoutSeams();
        EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
        EXPECT_EQ(Form->GetTexture().GetWidth(), 32u);
        EXPECT_EQ(Shown(), 0x00FF00u);
    }

    // Written again: shown, and the problem is gone from the title.
    Folder.Write("wall.bmp", SolidBmp(8, 8, 0xFFFF00));
    ASSERT_TRUE(WaitForTexture(8, 8));
    EXPECT_EQ(CaptionWithoutSeams(), "Texture Tessellon - wall.bmp (8 x 8)");
    EXPECT_EQ(Shown(), 0xFFFF00u);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FileSourceTest, AReloadWaitsForAnOpenUnderWay)
{
    Form->OpenFile(Folder.Write("first.bmp", SolidBmp(16, 16, 0xFF0000)));
    ASSERT_TRUE(WaitForTexture(16, 16));
    const uint64_t first = Form->GetTexture().GetRevision();
    Form->OpenFile(Folder.Write("second.bmp", SolidBmp(8, 8, 0x00FF00)));
    // A save of the first file settles while the second is still loading.
    Form->GetFiles().Reload();
    // Two pictures follow the first: the open, then the reload that waited
    // for it (of the file shown by then).
    ASSERT_TRUE(WaitUntil([&] { return Form->GetTexture().GetRevision() >= first + 2 && !Form->Pasting(); }))
        << "the reload was dropped";
    EXPECT_EQ(Form->GetTexture().GetWidth(), 8u) << "the reload superseded the open";
    EXPECT_EQ(CaptionWithoutSeams(), "Texture Tessellon - second.bmp (8 x 8)");
}

TEST_F(FileSourceTest, APasteEndsFollowingTheFile)
{
    const std::string path = Folder.Write("wall.bmp", SolidBmp(16, 16, 0xFF0000));
    Form->OpenFile(path);
    ASSERT_TRUE(WaitForTexture(16, 16));
    Folder.Write("wall.bmp", SolidBmp(100, 64, 0));
    ASSERT_TRUE(WaitUntil([&] { return CaptionWithoutSeams().find("not reloaded") != std::string::npos; }));

    Fake.Offer(4, 2);
    Form->mPasteClick(Form->mPaste);
    ASSERT_TRUE(WaitForTexture(4, 2));
    EXPECT_EQ(CaptionWithoutSeams(), "Texture Tessellon");
    EXPECT_EQ(Form->GetFiles().Path(), "");
    const TFileWatcher &watcher = Form->GetFiles().Watcher();
    EXPECT_EQ(watcher.Path(), "");
    // A watcher of the test's own tells when the save has been seen and has
    // settled; the window's, had it still watched, would have reported too.
    TFileWatcher probe;
    probe.SetSettleMs(watcher.SettleMs());
    probe.Watch(path);
    Folder.Write("wall.bmp", SolidBmp(8, 8, 0));
    ASSERT_TRUE(WaitUntil([&] { return probe.Reports() > 0 && !watcher.Settling() && !Form->Pasting(); }));
    EXPECT_EQ(Form->GetTexture().GetWidth(), 4u) << "the file was reloaded over the paste";
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
}

TEST_F(FileSourceTest, DropsOpenTheFirstPictureOrShowDroppedData)
{
    const std::string notes = Folder.Write("notes.txt", "not a picture");
    const std::string picture = Folder.Write("stone floor.bmp", SolidBmp(16, 8, 0x0000FF));
    const std::string other = Folder.Write("other.bmp", SolidBmp(8, 8, 0xFF0000));
    // Dropped onto the GL view, as a file manager drops: the form takes it.
    const std::string encoded = Folder.Path() + "/stone%20floor.bmp";
    ASSERT_TRUE(DeliverDrop(Form->glv, "text/uri-list",
                            "file://" + notes + "\r\nfile://" + encoded + "\r\nfile://" + other));
    ASSERT_TRUE(WaitForTexture(16, 8));
    EXPECT_EQ(CaptionWithoutSeams(), "Texture Tessellon - stone floor.bmp (16 x 8)");
    EXPECT_EQ(Form->GetFiles().Path(), picture);

    // No picture among them: the first file, and the box says why.
    ASSERT_TRUE(DeliverDrop(Form->glv, "text/uri-list", "file://" + notes));
    ASSERT_TRUE(WaitUntil([&] { return !Messages.empty(); }));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Invalid bitmap in the file"});
    Messages.clear();

    // Picture data itself, as a browser drags it: shown like a paste.
    const std::string bmp = SolidBmp(4, 4, 0x00FF00);
    ASSERT_TRUE(DeliverDrop(Form->glv, "image/bmp", bmp));
    ASSERT_TRUE(WaitForTexture(4, 4));
    EXPECT_EQ(CaptionWithoutSeams(), "Texture Tessellon");
    EXPECT_EQ(Form->GetFiles().Path(), "");
    EXPECT_EQ(Shown(), 0x00FF00u);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FileSourceTest, FollowClipboardPastesNewPicturesAndReportsOnlyInTheTitle)
{
    // Off at first: a new picture is left alone.
    Fake.Offer(8, 4);
    Form->GetFollower().ClipboardChanged();
    EXPECT_EQ(Fake.Opens, 0);
    EXPECT_FALSE(Form->GetFollower().Enabled());

    Form->mFollowClipboardClick(nullptr);
    ASSERT_TRUE(Form->GetFollower().Enabled());
    Form->GetFollower().ClipboardChanged();
    ASSERT_TRUE(WaitForTexture(8, 4));
    EXPECT_EQ(CaptionWithoutSeams(), "Texture Tessellon");

    const struct {
        const char *Name;
        int Width, Height; // 0: no picture on the clipboard
        bool Reachable;
        const char *Title;
    } cases[] = {
        {"text", 0, 0, true, "Texture Tessellon"},
        {"not a power of two", 100, 64, true, "Texture Tessellon - not pasted: Bitmap size is not power of two"},
        {"held by another program", 16, 16, false, "Texture Tessellon - not pasted: Failed to paste bitmap"},
        {"a good one clears it", 16, 16, true, "Texture Tessellon"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Fake.Reset();
        if (c.Width)
            Fake.Offer(c.Width, c.Height);
        Fake.Reachable = c.Reachable;
        Form->GetFollower().ClipboardChanged();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(CaptionWithoutSeams(), c.Title);
        EXPECT_EQ(Fake.Opens, Fake.Closes);
        EXPECT_TRUE(Messages.empty()) << testing::PrintToString(MessageTexts());
    }
    EXPECT_EQ(Form->GetTexture().GetWidth(), 16u);

    Form->mFollowClipboardClick(nullptr);
    EXPECT_FALSE(Form->GetFollower().Enabled());
}

} // namespace

