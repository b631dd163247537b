// Tests of the whole-file operations on real files: exact bytes, failures, copies onto themselves,
// partial targets, read-only bits and the refusal of files of 2 GiB and more.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/StrBytes.h"
#include "support/TempFolder.h"
#include "util/File.h"

using Str = TString<char>;
namespace fs = std::filesystem;

namespace {

// Paths handed to the library are built with backslashes, as it builds its
// own; the file-system boundary must make them work here.
Str InFolder(const TTempFolder &folder, const char *name) { return Str(folder.Path().c_str()) + "\\" + name; }

// Neighbouring bytes differ by 7, and i / 256 shifts each following group of 256 by one more.
// Without that term the bytes would repeat every 256, and a block copied twice or in the wrong
// place would go unnoticed.
std::string Pattern(std::size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + i / 256);
    return bytes;
}

fs::perms PermissionsOf(const std::string &path) { return fs::status(path).permissions() & fs::perms::mask; }

// Lets a file grow only up to `limit` bytes for one scope, as a full disk
// would; the write that crosses the limit fails instead of raising a signal.
class TFileSizeLimit {
public:
    // The limit holds for the whole process, not just for one file. Keep the scope around the
    // single call under test, and write the inputs and check the results outside it.
    explicit TFileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &Saved);
        // The default action of SIGXFSZ ends the process. It is ignored before the limit drops, so
        // a write beyond the limit returns an error that the code under test can handle.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is changed. A lowered hard limit could not be raised again by an
        // ordinary process, and the destructor could not restore it.
        rlimit reduced = Saved;
        reduced.rlim_cur = limit;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &reduced), 0);
    }
    ~TFileSizeLimit()
    {
        // The limit goes back first, while the signal is still ignored, so at no moment is the low
        // limit paired with the default action.
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }

private:
    rlimit Saved{};
    void (*OldHandler)(int) = nullptr;
};

} // namespace

TEST(File, EmptyTextRoundTrip)
{
    TTempFolder folder;
    const Str path = InFolder(folder, "empty.txt");
    ASSERT_TRUE(SaveFile(path, Str()));
    EXPECT_EQ(ReadWholeFile(folder / "empty.txt"), "");
    // Starts with contents, so the checks show that loading an empty file replaces the text and
    // does not just leave it as it was.
    Str text("old contents");
    ASSERT_TRUE(LoadTextFile(path, text));
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_TRUE(text == Str());
}

TEST(File, TextKeepsEveryByte)
{
    TTempFolder folder;
    // The explicit length is needed because the literal would otherwise end at its inner NUL. The
    // 19 bytes are 18 written characters plus the literal's own terminator, so the data ends in a
    // NUL as well.
    const std::string raw("line\r\nnul\0inside\n\xff", 19);
    const Str path = InFolder(folder, "raw.txt");
    ASSERT_TRUE(SaveFile(path, raw.data(), int32_t(raw.size())));
    EXPECT_EQ(ReadWholeFile(folder / "raw.txt"), raw);
    Str text;
    ASSERT_TRUE(LoadTextFile(path, text));
    EXPECT_EQ(Bytes(text), raw);
    // The terminator lies one past Length() and is not counted in it.
    EXPECT_EQ(text.Buffer()[text.Length()], '\0');

    // Saving over a longer file replaces it.
    ASSERT_TRUE(SaveFile(path, Str("short")));
    EXPECT_EQ(ReadWholeFile(folder / "raw.txt"), "short");
}

TEST(File, LoadFileGivesExactSizePlusExtra)
{
    TTempFolder folder;
    folder.Write("data.bin", "12345");
    char *buffer = nullptr;
    int32_t size = -1;
    // Asks for 3 bytes beyond the contents: the buffer holds 5 + 3 = 8 bytes, while size still
    // reports the 5 read from the file.
    ASSERT_TRUE(LoadFile(InFolder(folder, "data.bin"), buffer, size, 3));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::string(buffer, 5), "12345");
    buffer[7] = 'x'; // the extra bytes are the caller's to use
    // A successful LoadFile hands the buffer to the caller, who releases it with FreeStringBuffer.
    FreeStringBuffer(buffer);
}

TEST(File, MissingFileFailures)
{
    TTempFolder folder;
    const Str missing = InFolder(folder, "missing.bin");

    // A non-null pointer that is never dereferenced. It makes the null check below prove that a
    // failed LoadFile resets both outputs and leaves nothing to free.
    char *buffer = reinterpret_cast<char *>(&folder);
    int32_t size = 99;
    EXPECT_FALSE(LoadFile(missing, buffer, size, 1));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);

    Str text("kept?");
    // A failed load does not keep the old text: it ends up empty and without a buffer.
    EXPECT_FALSE(LoadTextFile(missing, text));
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_EQ(text.Buffer(), nullptr);

    int32_t length = 42;
    EXPECT_FALSE(GetFileLength(missing, length));
    // GetFileLength leaves its output alone on failure, unlike LoadFile, which zeroes the size.
    // Callers have to look at the return value.
    EXPECT_EQ(length, 42);
    EXPECT_FALSE(FileExists(missing));

    bool same = true;
    folder.Write("present.bin", "x");
    EXPECT_FALSE(CompareFileContents(missing, InFolder(folder, "present.bin"), same));
    // The missing file is tried on either side, since each of the two opens can fail. The verdict
    // stays untouched both times.
    EXPECT_FALSE(CompareFileContents(InFolder(folder, "present.bin"), missing, same));
    EXPECT_TRUE(same);

    EXPECT_FALSE(CopyFileContents(missing, InFolder(folder, "target.bin")));
    // A source that cannot be opened must not leave an empty target behind.
    EXPECT_FALSE(fs::exists(folder / "target.bin"));
    EXPECT_FALSE(CopyFileContents(InFolder(folder, "present.bin"), InFolder(folder, "no\\such\\target.bin")));
    EXPECT_FALSE(SaveFile(InFolder(folder, "no\\such.bin"), Str("x")));
}

// POSIX systems let a folder be opened for reading, so a successful open does not prove that the
// path is a file. Each operation has to refuse folders itself.
TEST(File, FoldersAreNotFiles)
{
    TTempFolder folder;
    fs::create_directory(folder / "sub");
    const Str sub = InFolder(folder, "sub");
    int32_t length = 42;
    EXPECT_FALSE(GetFileLength(sub, length));
    EXPECT_EQ(length, 42);
    EXPECT_FALSE(FileExists(sub));
    char *buffer = nullptr;
    int32_t size = 0;
    EXPECT_FALSE(LoadFile(sub, buffer, size, 0));
    EXPECT_FALSE(CopyFileContents(sub, InFolder(folder, "copy")));
    EXPECT_FALSE(SaveFile(sub, Str("x")));
    // The folder is empty, so cleanup after a failed save that called remove() on the path would
    // delete it.
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
}

TEST(File, LengthAndExistence)
{
    TTempFolder folder;
    folder.Write("five.bin", "12345");
    folder.Write("zero.bin", "");
    int32_t length = -1;
    ASSERT_TRUE(GetFileLength(InFolder(folder, "five.bin"), length));
    EXPECT_EQ(length, 5);
    // An empty file is a success with length 0; only the return value tells it from a failure.
    ASSERT_TRUE(GetFileLength(InFolder(folder, "zero.bin"), length));
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(FileExists(InFolder(folder, "five.bin")));
    EXPECT_TRUE(FileExists(InFolder(folder, "zero.bin")));
}

TEST(File, CopyFileContents)
{
    // The sizes surround the 4096-byte block: nothing to copy, less than a block, exactly two
    // blocks, and two blocks with one byte left over.
    const struct {
        const char *name;
        std::size_t size;
    } cases[] = {{"empty", 0}, {"one byte", 1}, {"two full blocks", 8192}, {"partial last block", 8193}};
    for (const auto &c : cases) {
        TTempFolder folder;
        const std::string bytes = Pattern(c.size, 'a');
        folder.Write("source", bytes);
        // Longer than the first two sources, so old bytes would remain if the target were not
        // truncated.
        folder.Write("target", "old, longer contents that must go away");
        ASSERT_TRUE(CopyFileContents(InFolder(folder, "source"), InFolder(folder, "target"))) << c.name;
        EXPECT_EQ(ReadWholeFile(folder / "target"), bytes) << c.name;
    }
}

// Opening a target for writing empties it, so if it is also the source, the data is gone before
// the first read. The copy must recognise the same file beforehand and report failure.
TEST(File, CopyOntoItselfLeavesTheFileAlone)
{
    TTempFolder folder;
    const std::string bytes = Pattern(40, 's');
    folder.Write("a.bmp", bytes);
    fs::create_symlink(folder / "a.bmp", folder / "link.bmp");
    // Comparing path texts would catch only the first case. The others name the same file through
    // a dot folder, a doubled separator and a symbolic link.
    const struct {
        const char *name;
        Str target;
    } cases[] = {
        {"the same path", InFolder(folder, "a.bmp")},
        {"another spelling", InFolder(folder, ".\\a.bmp")},
        {"a doubled separator", InFolder(folder, "/a.bmp")},
        {"a link to it", InFolder(folder, "link.bmp")},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(CopyFileContents(InFolder(folder, "a.bmp"), c.target)) << c.name;
        EXPECT_EQ(ReadWholeFile(folder / "a.bmp"), bytes) << c.name;
    }
}

TEST(File, FailedCopyDeletesThePartialTarget)
{
    // In the first case the first 4096-byte block fits under the limit of 4196 and the second is
    // cut off after 100 bytes. In the second case the 200 bytes fit in the stream's buffer, so the
    // error appears only when they are flushed, and a copy that ignored that result would report
    // success.
    const struct {
        const char *name;
        std::size_t size;
        rlim_t limit;
    } cases[] = {
        {"a block fails", 3 * 4096, 4096 + 100},
        {"only the final flush fails", 200, 100},
    };
    for (const auto &c : cases) {
        TTempFolder folder;
        const std::string bytes = Pattern(c.size, 'q');
        // Written before the limit is set, because the source itself is larger than the limit
        // allows.
        folder.Write("source", bytes);
        bool copied = true;
        {
            TFileSizeLimit limit(c.limit);
            copied = CopyFileContents(InFolder(folder, "source"), InFolder(folder, "target"));
        }
        EXPECT_FALSE(copied) << c.name;
        EXPECT_FALSE(fs::exists(folder / "target")) << c.name;
        EXPECT_EQ(ReadWholeFile(folder / "source"), bytes) << c.name;
    }
}

TEST(File, FailedSaveReportsFailureAndKeepsWhatWasWritten)
{
    TTempFolder folder;
    const std::string bytes = Pattern(200, 's');
    bool saved = true;
    {
        TFileSizeLimit limit(100);
        saved = SaveFile(InFolder(folder, "saved"), bytes.data(), int32_t(bytes.size()));
    }
    EXPECT_FALSE(saved);
    // Unlike a failed copy, a failed save leaves the file in place, holding the 100 bytes that
    // fitted under the limit.
    EXPECT_EQ(ReadWholeFile(folder / "saved"), bytes.substr(0, 100));

    // A negative size is refused with a false result.
    EXPECT_FALSE(SaveFile(InFolder(folder, "negative"), bytes.data(), -1));
}

TEST(File, CompareFileContents)
{
    // 5000 bytes reach past the first 4096-byte block, so the changed last byte is found only if
    // the partial second block is compared too.
    const std::string block = Pattern(5000, 'c');
    std::string lastDiffers = block;
    // Flipping one bit guarantees a different byte, whatever the pattern put there.
    lastDiffers.back() ^= 1;
    std::string firstDiffers = block;
    firstDiffers.front() ^= 1;
    const struct {
        const char *name;
        std::string a, b;
        bool same;
    } cases[] = {
        {"equal", block, block, true},
        {"last byte differs", block, lastDiffers, false},
        {"first byte differs", block, firstDiffers, false},
        {"both empty", "", "", true},
        {"different sizes", block, block.substr(0, 4999), false},
        {"one empty", "", "x", false},
        {"equal over two full blocks", Pattern(8192, 'z'), Pattern(8192, 'z'), true},
    };
    for (const auto &c : cases) {
        TTempFolder folder;
        folder.Write("a", c.a);
        folder.Write("b", c.b);
        // Starts as the opposite of the expected verdict, so the check passes only if the call
        // really sets it.
        bool same = !c.same;
        // The return value says whether both files could be read; whether they match is reported
        // in same. Differing files are therefore still a success.
        ASSERT_TRUE(CompareFileContents(InFolder(folder, "a"), InFolder(folder, "b"), same)) << c.name;
        EXPECT_EQ(same, c.same) << c.name;
    }
}

TEST(File, ReadOnlyIsTheAbsenceOfWriteBits)
{
    using fs::perms;
    // Setting read-only removes all three write bits, and clearing it gives back only the owner's.
    // So 0764 becomes 0544 and then 0744: the group's write bit is not remembered.
    const struct {
        const char *name;
        perms start, readOnly, cleared;
    } cases[] = {
        {"owner and group write", perms(0764), perms(0544), perms(0744)},
        {"all write", perms(0666), perms(0444), perms(0644)},
        {"writable already", perms(0640), perms(0440), perms(0640)},
        {"read-only already", perms(0444), perms(0444), perms(0644)},
        {"executable, group write only", perms(0571), perms(0551), perms(0751)},
    };
    for (const auto &c : cases) {
        TTempFolder folder;
        folder.Write("f", "x");
        fs::permissions(folder / "f", c.start);
        const Str path = InFolder(folder, "f");
        bool readOnly = true;
        ASSERT_TRUE(IsFileReadOnly(path, readOnly)) << c.name;
        // Any single write bit makes a file writable here: 0571 has only the group's and does not
        // count as read-only.
        EXPECT_EQ(readOnly, (c.start & perms(0222)) == perms::none) << c.name;

        ASSERT_TRUE(SetFileReadOnly(path, true)) << c.name;
        EXPECT_EQ(PermissionsOf(folder / "f"), c.readOnly) << c.name;
        ASSERT_TRUE(IsFileReadOnly(path, readOnly)) << c.name;
        EXPECT_TRUE(readOnly) << c.name;

        ASSERT_TRUE(SetFileReadOnly(path, false)) << c.name;
        EXPECT_EQ(PermissionsOf(folder / "f"), c.cleared) << c.name;
        ASSERT_TRUE(IsFileReadOnly(path, readOnly)) << c.name;
        EXPECT_FALSE(readOnly) << c.name;
    }

    // Clearing on a writable file changes nothing, group write included.
    TTempFolder folder;
    folder.Write("w", "x");
    fs::permissions(folder / "w", perms(0664));
    ASSERT_TRUE(SetFileReadOnly(InFolder(folder, "w"), false));
    EXPECT_EQ(PermissionsOf(folder / "w"), perms(0664));

    bool readOnly = true;
    EXPECT_FALSE(IsFileReadOnly(InFolder(folder, "missing"), readOnly));
    // The output keeps its earlier value when the file is missing.
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(SetFileReadOnly(InFolder(folder, "missing"), true));
}

// Sizes are signed 32-bit: files from 2 GiB up are refused before anything
// is allocated or read, never taken at a wrapped-around size. The files are
// sparse, so nothing of that size is written.
TEST(File, FilesOf2GiBAndMoreAreRefused)
{
    TTempFolder folder;
    // As a signed 32-bit number, 2 GiB would turn negative and 4 GiB + 5 would become a believable
    // 5. The second case is caught only if the full size is checked before it is narrowed.
    const struct {
        const char *name;
        std::uintmax_t size;
    } cases[] = {
        {"2 GiB", std::uintmax_t(1) << 31},
        {"4 GiB + 5, which wraps to 5", (std::uintmax_t(1) << 32) + 5},
    };
    folder.Write("five", "12345");
    for (const auto &c : cases) {
        folder.Write("big", "");
        // Extends the empty file without writing data; the added range reads as zeros.
        fs::resize_file(folder / "big", c.size);
        const Str big = InFolder(folder, "big");

        int32_t length = 7;
        EXPECT_FALSE(GetFileLength(big, length)) << c.name;
        EXPECT_EQ(length, 7) << c.name;

        char *buffer = reinterpret_cast<char *>(&length);
        int32_t size = 7;
        EXPECT_FALSE(LoadFile(big, buffer, size, 1)) << c.name;
        EXPECT_EQ(buffer, nullptr) << c.name;
        EXPECT_EQ(size, 0) << c.name;

        Str text("x");
        EXPECT_FALSE(LoadTextFile(big, text)) << c.name;
        EXPECT_EQ(text.Length(), 0u) << c.name;

        // Comparing streams: a big file is simply of another size.
        bool same = true;
        ASSERT_TRUE(CompareFileContents(big, InFolder(folder, "five"), same)) << c.name;
        EXPECT_FALSE(same) << c.name;
    }

    folder.Write("largest", "");
    // The largest size that still fits, 2147483647 bytes. Only its length is asked for, since
    // loading it would allocate almost 2 GiB.
    fs::resize_file(folder / "largest", (std::uintmax_t(1) << 31) - 1);
    int32_t length = 0;
    ASSERT_TRUE(GetFileLength(InFolder(folder, "largest"), length));
    EXPECT_EQ(length, INT32_MAX);
}
