// Tests of the file-system boundary: wildcards with their Windows meaning, case-blind search, and
// deletion and streams that leave folders alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "toolkit/FileSystem.h"

namespace fs = std::filesystem;

// A dot in the pattern is not always literal. "*.*" accepts "noext", which has no dot, and
// "name.*" accepts bare "name" yet refuses "names". An extension must match to its end, so "*.bmp"
// refuses "brick.bmpx", and square brackets stand for themselves instead of forming a character
// set.
TEST(FileSystem, WildcardsFollowWindowsMeaning)
{
    const struct {
        const char *name, *pattern;
        bool matches;
    } cases[] = {
        {"brick.bmp", "*.bmp", true},
        {"BRICK.BMP", "*.bmp", true},
        {"Brick.Bmp", "*.BMP", true},
        {"brick.bmpx", "*.bmp", false},
        {"brick.bmp.txt", "*.bmp", false},
        {"a.b.bmp", "*.bmp", true},
        {".bmp", "*.bmp", true},
        {"noext", "*.*", true},
        {"a.b", "*.*", true},
        {".", "*.*", true},
        {"..", "*.*", true},
        {"name", "name.*", true},
        {"name.x", "name.*", true},
        {"names", "name.*", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"[x].bmp", "[x].bmp", true},
        {"x.bmp", "[x].bmp", false},
        {"anything", "*", true},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(FileSystem, SearchMatchesNamesWithoutRegardToCase)
{
    TTempFolder folder;
    for (const char *name : {"BRICK.BMP", "stone.bmp", "other.txt", "wide.bmpx"})
        folder.Write(name, "");
    // A folder whose name fits the pattern must turn up in the search, told from the files by
    // IsFolder.
    fs::create_directory(folder / "dir.bmp");

    std::vector<std::string> found;
    std::vector<std::string> folders;
    TFileSearch search;
    // The folder's own path is joined to the pattern with a backslash, so the search has to take
    // both kinds of separator.
    const std::string pattern = folder.Path() + "\\*.bmp";
    ASSERT_TRUE(search.First(pattern.c_str()));
    // First already stands on a match, so the name is read before Next moves on; a plain while
    // loop on Next would lose the first entry.
    do {
        found.push_back(search.Name());
        if (search.IsFolder())
            folders.push_back(search.Name());
    } while (search.Next());
    search.Close();
    // No search order is promised here. Sorting by bytes puts capitals first, hence BRICK.BMP
    // before dir.bmp.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"BRICK.BMP", "dir.bmp", "stone.bmp"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"dir.bmp"}));

    // The same object searches again after Close. A pattern with no match and a folder that does
    // not exist both give false.
    EXPECT_FALSE(search.First((folder.Path() + "\\*.png").c_str()));
    EXPECT_FALSE(search.First((folder.Path() + "\\missing\\*.*").c_str()));

    // A name without wildcards finds that entry alone.
    ASSERT_TRUE(search.First((folder.Path() + "\\dir.bmp").c_str()));
    EXPECT_STREQ(search.Name(), "dir.bmp");
    EXPECT_TRUE(search.IsFolder());
    EXPECT_FALSE(search.Next());
}

TEST(FileSystem, DeleteFileRemovesOnlyFiles)
{
    TTempFolder folder;
    folder.Write("file", "x");
    fs::create_directory(folder / "dir");
    // A pipe is neither a folder nor a regular file, so it shows that deletion is limited to
    // regular files and does not merely skip folders.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);

    EXPECT_TRUE(DeleteFile((folder.Path() + "\\file").c_str()));
    EXPECT_FALSE(fs::exists(folder / "file"));
    EXPECT_FALSE(DeleteFile((folder / "dir").c_str()));
    EXPECT_TRUE(fs::is_directory(folder / "dir"));
    EXPECT_FALSE(DeleteFile((folder / "pipe").c_str()));
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
    EXPECT_FALSE(DeleteFile((folder / "missing").c_str()));
}

TEST(FileSystem, StreamsRefuseFolders)
{
    TTempFolder folder;
    fs::create_directory(folder / "dir");
    // On Linux a plain fopen for reading succeeds on a folder and fails only at the first read, so
    // the refusal needs a check of its own.
    EXPECT_EQ(OpenFileStream((folder / "dir").c_str(), "rb"), nullptr);
    std::FILE *file = OpenFileStream((folder.Path() + "\\new").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // Finding "new" inside the folder proves the backslash was taken as a separator and not as
    // part of a file name.
    EXPECT_TRUE(fs::is_regular_file(folder / "new"));
}
