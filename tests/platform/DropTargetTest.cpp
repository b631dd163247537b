// Tests of drops: local files read from URI lists, and files and picture data delivered through the
// toolkit's drag-and-drop events while other drops are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DropTarget.h"
#include "toolkit/Form.h"
#include "support/EventWait.h"

namespace {

using Files = std::vector<std::string>;

TEST(DropTarget, LocalFilesOfAUriList)
{
    const struct {
        const char *Name;
        const char *UriList;
        Files Expected;
    } cases[] = {
        {"one file", "file:///home/art/brick.png\r\n", {"/home/art/brick.png"}},
        {"percent-encoded", "file:///home/art/old%20brick%23two.png", {"/home/art/old brick#two.png"}},
        {"UTF-8 name", "file:///tex/%C3%A9t%C3%A9.png", {"/tex/\xC3\xA9t\xC3\xA9.png"}},
        {"order kept, LF alone", "file:///b.png\nfile:///a.png\n", {"/b.png", "/a.png"}},
        {"localhost", "file://localhost/x.png", {"/x.png"}},
        {"comments and blank lines", "# from a file manager\r\n\r\nfile:///x.png\r\n", {"/x.png"}},
        {"other schemes", "https://example.com/x.png\r\nsmb://server/x.png\r\nfile:///y.png", {"/y.png"}},
        {"another host", "file://server/share/x.png", {}},
        {"not a URL", "/home/art/brick.png", {}},
        {"empty", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalFilesOfUriList(c.UriList), c.Expected) << c.Name;
}

class DropTargetDelivery : public testing::Test {
protected:
    void SetUp() override
    {
        // Drops land on a child that fills the form, as on the main window.
        Child = new TWinControl(&Form);
        Child->SetParent(&Form);
        Child->SetAlign(alClient);
        Form.SetBounds(0, 0, 200, 150);
        SetDropTarget(&Form, [this](const TDrop &drop) { Drops.push_back(drop); });
        Form.Show();
        ASSERT_TRUE(WaitUntil([&] { return Form.Exposed(); }));
    }

    TForm Form{nullptr};
    TWinControl *Child = nullptr;
    std::vector<TDrop> Drops;
};

TEST_F(DropTargetDelivery, FilesAndPictureDataArriveAfterTheDrop)
{
    ASSERT_TRUE(DeliverDrop(Child, "text/uri-list", "file:///tex/a.png\r\nfile:///tex/b.tga\r\n"));
    // Not during the drop: the dragging program is not kept waiting.
    EXPECT_TRUE(Drops.empty());
    ASSERT_TRUE(WaitUntil([&] { return Drops.size() == 1; }));
    EXPECT_EQ(Drops[0].Files, (Files{"/tex/a.png", "/tex/b.tga"}));
    EXPECT_TRUE(Drops[0].ImageData.empty());

    const std::string png("\x89PNG\r\n\x1a\n-not-really", 19);
    ASSERT_TRUE(DeliverDrop(Child, "image/png", png));
    ASSERT_TRUE(WaitUntil([&] { return Drops.size() == 2; }));
    EXPECT_TRUE(Drops[1].Files.empty());
    EXPECT_EQ(Drops[1].ImageType, "image/png");
    EXPECT_EQ(std::string(Drops[1].ImageData.begin(), Drops[1].ImageData.end()), png);
}

TEST_F(DropTargetDelivery, WhatIsNoPictureOrLocalFileIsRefused)
{
    const struct {
        const char *Type;
        const char *Data;
    } refused[] = {
        {"text/plain", "just words"},
        {"text/uri-list", "https://example.com/x.png"},
        {"application/octet-stream", "\x01\x02"},
    };
    for (const auto &r : refused)
        EXPECT_FALSE(DeliverDrop(Child, r.Type, r.Data)) << r.Type;

    SetDropTarget(&Form, nullptr);
    EXPECT_FALSE(DeliverDrop(Child, "text/uri-list", "file:///tex/a.png"));
    // Time for a late handler to run, had one been queued.
    HandleEventsFor(100);
    EXPECT_TRUE(Drops.empty());
}

} // namespace
