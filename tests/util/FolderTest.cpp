// Tests of folder creation, listing and picking, including drive names, paths through files, and
// the picker answered automatically.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/StrBytes.h"
#include "support/TempFolder.h"
#include "platform/FolderDialog.h"
#include "util/Folder.h"

using Str = TString<char>;
using Strings = TDynArray<Str>;
namespace fs = std::filesystem;

namespace {

// Copies the names out and sorts them by byte value, so the checks don't depend on the order in
// which a folder yields its entries. Repeated names are kept, which is how a second listing shows
// up.
std::vector<std::string> Sorted(const Strings &a)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < a.Count; ++i)
        out.push_back(Bytes(a[i]));
    std::sort(out.begin(), out.end());
    return out;
}

// Works on its own copy, so the caller's path keeps its slashes.
std::string WithBackslashes(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Runs one scope in another current folder.
class TCurrentFolder {
public:
    // Saved takes the old folder before the body switches to the new one. If the switch throws, no
    // destructor runs, and none is needed.
    explicit TCurrentFolder(const std::string &path) : Saved(fs::current_path()) { fs::current_path(path); }
    // Locals are destroyed in reverse order, so a test that declares this after its TTempFolder
    // has left that folder by the time it is destroyed.
    ~TCurrentFolder() { fs::current_path(Saved); }

private:
    fs::path Saved;
};

// Throws when the path does not exist, so a vanished folder fails the test instead of passing as
// empty.
bool IsEmptyFolder(const std::string &path) { return fs::is_empty(path); }

} // namespace

TEST(CreateFolderPath, Relative)
{
    TTempFolder folder;
    // The relative paths below resolve against the current folder, so this must stand before the
    // first call.
    TCurrentFolder here(folder.Path());
    EXPECT_TRUE(CreateFolderPath("a\\b\\c"));
    EXPECT_TRUE(fs::is_directory(folder / "a/b/c"));
    EXPECT_TRUE(CreateFolderPath("a/b/c")) << "existing folders are accepted";
    // The closing separator adds no further piece: d is the last folder made.
    EXPECT_TRUE(CreateFolderPath("a/b/d/"));
    EXPECT_TRUE(fs::is_directory(folder / "a/b/d"));
    EXPECT_TRUE(CreateFolderPath("e\\\\f")) << "a doubled separator names the same folder twice";
    EXPECT_TRUE(fs::is_directory(folder / "e/f"));
}

TEST(CreateFolderPath, Absolute)
{
    TTempFolder folder;
    // Without a leading slash the calls below would test relative paths again, so the test stops
    // here.
    ASSERT_EQ(folder.Path().front(), '/');
    EXPECT_TRUE(CreateFolderPath((folder.Path() + "/x/y").c_str()));
    EXPECT_TRUE(fs::is_directory(folder / "x/y"));
    EXPECT_TRUE(CreateFolderPath(WithBackslashes(folder.Path() + "/p/q/").c_str()));
    EXPECT_TRUE(fs::is_directory(folder / "p/q"));
    // The root has no named piece to create, yet it counts as an existing folder.
    EXPECT_TRUE(CreateFolderPath("/"));
}

TEST(CreateFolderPath, ThroughAFileFails)
{
    TTempFolder folder;
    folder.Write("file", "x");
    EXPECT_FALSE(CreateFolderPath((folder.Path() + "/file/sub").c_str()));
    // The last piece exists, but as a file. Mere existence is not enough for success.
    EXPECT_FALSE(CreateFolderPath((folder.Path() + "/file").c_str()));
    EXPECT_TRUE(fs::is_regular_file(folder / "file"));

    // Folders made for earlier pieces stay.
    EXPECT_FALSE(CreateFolderPath((folder.Path() + "/made/../file/sub").c_str()));
    // The walk makes "made", steps back through "..", then stops at the file; what it made on the
    // way is not undone.
    EXPECT_TRUE(fs::is_directory(folder / "made"));
}

TEST(CreateFolderPath, DriveNamesAreNeverProbedOrMade)
{
    TTempFolder folder;
    TCurrentFolder here(folder.Path());
    EXPECT_TRUE(CreateFolderPath("C:"));
    EXPECT_TRUE(IsEmptyFolder(folder.Path())) << "'C:' alone touches nothing";
    // Here a drive name is a plain folder name; it is taken as present.
    EXPECT_FALSE(CreateFolderPath("C:\\tex"));
    // "C:" was taken as present without a look, so making "tex" inside it failed, and no folder
    // named "C:" may appear as a side effect.
    EXPECT_TRUE(IsEmptyFolder(folder.Path()));
    // With a real folder of that name in place, the pieces after the drive name can be made inside
    // it.
    fs::create_directory(folder / "C:");
    EXPECT_TRUE(CreateFolderPath("C:\\tex\\sub"));
    EXPECT_TRUE(fs::is_directory(folder / "C:/tex/sub"));
}

// Unlike "/", an empty path names no folder, so there is nothing to report as present.
TEST(CreateFolderPath, EmptyPathFails) { EXPECT_FALSE(CreateFolderPath("")); }

TEST(ListFolder, FilesAndFolders)
{
    TTempFolder folder;
    folder.Write("a.txt", "x");
    fs::create_directory(folder / "s");
    Strings files, folders;
    // Placed beforehand to show that listing keeps what the array already holds.
    files.Add("earlier");
    ASSERT_TRUE(ListFolder(folder.Path().c_str(), files, folders));
    EXPECT_EQ(Sorted(files), (std::vector<std::string>{"a.txt", "earlier"}));
    EXPECT_EQ(Sorted(folders), (std::vector<std::string>{"s"}));

    // Appended, not replaced: a second call lists every name again.
    ASSERT_TRUE(ListFolder(WithBackslashes(folder.Path()).c_str(), files, folders));
    EXPECT_EQ(Sorted(files), (std::vector<std::string>{"a.txt", "a.txt", "earlier"}));
    EXPECT_EQ(Sorted(folders), (std::vector<std::string>{"s", "s"}));
}

TEST(ListFolder, EveryNameWhateverItsCase)
{
    TTempFolder folder;
    // No extension, a leading dot, several dots, capitals: a listing that filtered on a name's
    // form would lose at least one.
    for (const char *name : {"BRICK.BMP", "noext", ".hidden", "UPPER", "x.y.z"})
        folder.Write(name, "");
    fs::create_directory(folder / "Sub.Dir");
    Strings files, folders;
    ASSERT_TRUE(ListFolder(folder.Path().c_str(), files, folders));
    // Byte order puts the dot first, then capitals, then small letters, hence "UPPER" before
    // "noext".
    EXPECT_EQ(Sorted(files), (std::vector<std::string>{".hidden", "BRICK.BMP", "UPPER", "noext", "x.y.z"}));
    EXPECT_EQ(Sorted(folders), (std::vector<std::string>{"Sub.Dir"}));
}

TEST(ListFolder, EmptyAndMissingFolders)
{
    TTempFolder folder;
    Strings files, folders;
    ASSERT_TRUE(ListFolder(folder.Path().c_str(), files, folders)) << "'.' and '..' are found, though not listed";
    // Success with both arrays empty is what sets an empty folder apart from a missing one.
    EXPECT_EQ(files.Count, 0u);
    EXPECT_EQ(folders.Count, 0u);

    files.Add("untouched");
    EXPECT_FALSE(ListFolder((folder.Path() + "/missing").c_str(), files, folders));
    EXPECT_EQ(Sorted(files), (std::vector<std::string>{"untouched"}));
    // No folder name was ever added, so a null pointer shows that neither call allocated anything
    // for this array.
    EXPECT_EQ(folders.Items, nullptr);

    folder.Write("file", "");
    EXPECT_FALSE(ListFolder((folder.Path() + "/file").c_str(), files, folders));
    // Still just "untouched": a file given as the folder fails without listing itself.
    EXPECT_EQ(files.Count, 1u);
}

// The real dialog, closed by the platform layer from its own event loop.
TEST(PickFolder, CancelLeavesThePathUnchanged)
{
    Str path("unchanged");
    // Arranged beforehand, because PickFolder does not return until its dialog is closed.
    RejectNextModalDialog();
    EXPECT_FALSE(PickFolder(path));
    EXPECT_EQ(Bytes(path), "unchanged");
    // Shows that a dialog really opened, and that the false result was not an early exit.
    EXPECT_EQ(LastClosedDialogTitle(), "Select folder...");
}

TEST(PickFolder, ChosenFolderComesBack)
{
    TTempFolder folder;
    fs::create_directory(folder / "chosen");
    Str path("before");
    AcceptNextFolderDialog((folder / "chosen").c_str());
    ASSERT_TRUE(PickFolder(path));
    // Both sides are resolved to one canonical spelling, so symbolic links or a different notation
    // of the same folder don't matter. A path that does not exist throws.
    EXPECT_EQ(fs::canonical(Bytes(path)), fs::canonical(folder / "chosen"));
}
