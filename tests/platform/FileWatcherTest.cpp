#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/FileWatcher.h"
#include "support/EventWait.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Handles events for a while; only to pace writes the way an editor does,
// never to wait for a result.
void HandleEventsFor(int ms)
{
    WaitUntil([] { return false; }, ms);
}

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
        const std::string bytes = std::string("contents ") + std::to_string(++round);
        const int before = Reports;
        const Clock::time_point saved = Clock::now();
        c.Save(Folder, "picture.png", bytes);
        ASSERT_TRUE(WaitUntil([&] { return Reports > before; }, 5000)) << c.Name << ": never reported";
        EXPECT_EQ(Seen, bytes) << c.Name;
        // Settled first: not before the quiet time has passed.
        EXPECT_GE(LastReport - saved, std::chrono::milliseconds(Watcher.SettleMs())) << c.Name;
        // No second report for the same save.
        HandleEventsFor(3 * Watcher.SettleMs());
        EXPECT_EQ(Reports, before + 1) << c.Name;
    }
}

TEST_F(FileWatcherTest, ABurstOfWritesIsOneReportAfterTheLastWrite)
{
    Clock::time_point lastWrite;
    for (int i = 0; i < 6; ++i) {
        std::FILE *file = std::fopen(Path.c_str(), i == 0 ? "wb" : "ab");
        ASSERT_NE(file, nullptr);
        std::fputs("part ", file);
        std::fclose(file);
        lastWrite = Clock::now();
        // Well inside the quiet time: the file is still being written.
        HandleEventsFor(Watcher.SettleMs() / 3);
        EXPECT_EQ(Reports, 0) << "reported while still being written, after write " << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return Reports > 0; }, 5000));
    EXPECT_EQ(Seen, "part part part part part part ");
    EXPECT_GE(LastReport - lastWrite, std::chrono::milliseconds(Watcher.SettleMs()));
    HandleEventsFor(3 * Watcher.SettleMs());
    EXPECT_EQ(Reports, 1);
}

TEST_F(FileWatcherTest, ADeletedFileIsReportedAndSoIsItsReturn)
{
    fs::remove(Path);
    ASSERT_TRUE(WaitUntil([&] { return Reports == 1; }, 5000));
    EXPECT_EQ(Seen, "<missing>");
    HandleEventsFor(3 * Watcher.SettleMs());
    Folder.Write("picture.png", "back");
    ASSERT_TRUE(WaitUntil([&] { return Reports == 2; }, 5000));
    EXPECT_EQ(Seen, "back");
}

TEST_F(FileWatcherTest, OtherFilesAndAnEmptyPathReportNothing)
{
    Folder.Write("other.png", "x");
    SaveByRenameOver(Folder, "other.png", "y");
    fs::remove(Folder / "other.png");
    HandleEventsFor(4 * Watcher.SettleMs());
    EXPECT_EQ(Reports, 0);

    Watcher.Watch("");
    EXPECT_EQ(Watcher.Path(), "");
    SaveInPlace(Folder, "picture.png", "unwatched");
    HandleEventsFor(4 * Watcher.SettleMs());
    EXPECT_EQ(Reports, 0);

    // Watching again starts from the file as it is then.
    Watcher.Watch(Path);
    HandleEventsFor(2 * Watcher.SettleMs());
    EXPECT_EQ(Reports, 0);
    SaveInPlace(Folder, "picture.png", "watched again");
    ASSERT_TRUE(WaitUntil([&] { return Reports == 1; }, 5000));
    EXPECT_EQ(Seen, "watched again");
}

} // namespace
