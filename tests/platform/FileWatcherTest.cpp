// TFileWatcher against real saves in a folder of the test's own: each way
// editors save, a burst of writes, a delete and a return, other files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/FileWatcher.h"
#include "support/EventWait.h"
#include "support/TempFolder.h"
#include "support/WatcherWait.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The three ways editors save.
void SaveInPlace(const TTempFolder &folder, const std::string &name, const std::string &bytes)
{
    folder.Write(name, bytes);
}

void SaveByRenameOver(const TTempFolder &folder, const std::string &name, const std::string &bytes)
{
    const std::string temporary = folder.Write("." + name + ".tmp", bytes);
    fs::rename(temporary, folder / name);
}

void SaveByDeleteAndRewrite(const TTempFolder &folder, const std::string &name, const std::string &bytes)
{
    fs::remove(folder / name);
    folder.Write(name, bytes);
}

class FileWatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        Path = Folder.Write("picture.png", "first");
        Watcher.SetOnChange([this] {
            ++Reports;
            LastReport = Clock::now();
            Seen = ReadWholeFile(Path);
        });
        Watcher.Watch(Path);
    }

    std::chrono::milliseconds Settle() const { return std::chrono::milliseconds(Watcher.SettleMs()); }

    TTempFolder Folder;
    std::string Path;
    TFileWatcher Watcher;
    int Reports = 0;
    Clock::time_point LastReport;
    std::string Seen;
};

TEST_F(FileWatcherTest, EachWayOfSavingIsReportedOnceWithTheNewContents)
{
    const struct {
        const char *Name;
        void (*Save)(const TTempFolder &, const std::string &, const std::string &);
    } cases[] = {
        {"in place", SaveInPlace},
        {"rename over", SaveByRenameOver},
        {"delete and rewrite", SaveByDeleteAndRewrite},
        // Each kind again: the watch must have survived the one before.
        {"in place after the others", SaveInPlace},
        {"rename over twice", SaveByRenameOver},
        {"delete and rewrite twice", SaveByDeleteAndRewrite},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string bytes = std::string("contents ") + std::to_string(++round);
        const int before = Reports;
        const Clock::time_point saved = Clock::now();
        c.Save(Folder, "picture.png", bytes);
        ASSERT_TRUE(WaitUntil([&] { return Reports > before; })) << "never reported";
        EXPECT_EQ(Seen, bytes);
        // Settled first: not before the quiet time has passed.
        EXPECT_GE(LastReport - saved, Settle());
        // No second report for the same save, once the watcher has handled
        // everything the save caused.
        ASSERT_TRUE(WaitUntilQuiet(Watcher, Folder));
        EXPECT_EQ(Reports, before + 1);
        EXPECT_EQ(Watcher.Reports(), uint64_t(Reports));
    }
}

TEST_F(FileWatcherTest, ABurstOfWritesIsOneReportAfterTheLastWrite)
{
    Clock::time_point lastWrite, earliestTimerStart;
    for (int i = 0; i < 6; ++i) {
        const uint64_t heard = Watcher.Notifications();
        const Clock::time_point writing = Clock::now();
        std::FILE *file = std::fopen(Path.c_str(), i == 0 ? "wb" : "ab");
        ASSERT_NE(file, nullptr);
        std::fputs("part ", file);
        std::fclose(file);
        lastWrite = Clock::now();
        ASSERT_TRUE(WaitUntil([&] { return Watcher.Notifications() > heard; })) << "write " << i << " unnoticed";
        // The settle time runs from the write before (its timer started no
        // earlier than that write began): until it has passed, nothing may
        // be reported. A longer stall of this process proves nothing.
        if (i == 0)
            earliestTimerStart = writing;
        if (Clock::now() - earliestTimerStart < Settle()) {
            EXPECT_EQ(Reports, 0) << "reported while still being written, after write " << i;
            EXPECT_TRUE(Watcher.Settling()) << "after write " << i;
        }
        earliestTimerStart = writing;
        // Spaced so that the whole burst outlasts the settle time.
        HandleEventsFor(Watcher.SettleMs() / 3);
    }
    ASSERT_TRUE(WaitUntil([&] { return Reports > 0; }));
    EXPECT_EQ(Seen, "part part part part part part ");
    EXPECT_GE(LastReport - lastWrite, Settle());
    ASSERT_TRUE(WaitUntilQuiet(Watcher, Folder));
    EXPECT_EQ(Reports, 1);
}

TEST_F(FileWatcherTest, ADeletedFileIsReportedAndSoIsItsReturn)
{
    fs::remove(Path);
    ASSERT_TRUE(WaitUntil([&] { return Reports > 0; }));
    EXPECT_EQ(Seen, "<missing>");
    ASSERT_TRUE(WaitUntilQuiet(Watcher, Folder));
    EXPECT_EQ(Reports, 1);
    Folder.Write("picture.png", "back");
    ASSERT_TRUE(WaitUntil([&] { return Reports > 1; }));
    EXPECT_EQ(Seen, "back");
    ASSERT_TRUE(WaitUntilQuiet(Watcher, Folder));
    EXPECT_EQ(Reports, 2);
}

TEST_F(FileWatcherTest, OtherFilesAndAnEmptyPathReportNothing)
{
    Folder.Write("other.png", "x");
    SaveByRenameOver(Folder, "other.png", "y");
    fs::remove(Folder / "other.png");
    ASSERT_TRUE(WaitUntilQuiet(Watcher, Folder));
    EXPECT_EQ(Reports, 0);

    // Watching nothing, the watcher hears nothing to wait for: a watcher of
    // the test's own on the file tells when the save has been seen and has
    // settled, by which time a watcher still watching would have reported.
    Watcher.Watch("");
    EXPECT_EQ(Watcher.Path(), "");
    TFileWatcher probe;
    probe.SetSettleMs(Watcher.SettleMs());
    probe.Watch(Path);
    SaveInPlace(Folder, "picture.png", "unwatched");
    ASSERT_TRUE(WaitUntil([&] { return probe.Reports() > 0; }));
    EXPECT_FALSE(Watcher.Settling());
    EXPECT_EQ(Reports, 0);

    // Watching again starts from the file as it is then.
    Watcher.Watch(Path);
    EXPECT_FALSE(Watcher.Settling());
    ASSERT_TRUE(WaitUntilQuiet(Watcher, Folder));
    EXPECT_EQ(Reports, 0);
    SaveInPlace(Folder, "picture.png", "watched again");
    ASSERT_TRUE(WaitUntil([&] { return Reports > 0; }));
    EXPECT_EQ(Seen, "watched again");
    ASSERT_TRUE(WaitUntilQuiet(Watcher, Folder));
    EXPECT_EQ(Reports, 1);
}

} // namespace
