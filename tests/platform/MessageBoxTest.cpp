#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "support/EventWait.h"

namespace {

class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        SavedTitle = Application->Title();
        Application->SetTitle("Texture Tessellon");
    }
    void TearDown() override { Application->SetTitle(SavedTitle); }

    std::string SavedTitle;
};

TEST_F(MessageBoxTest, EveryBoxGoesThroughTheReplaceableHandlerCaptionedWithTheTitle)
{
    std::vector<TMessageBoxRequest> shown;
    TMessageBoxHandler previous = SetMessageBoxHandler([&](const TMessageBoxRequest &r) { shown.push_back(r); });
    EXPECT_FALSE(previous) << "the real box was in place";

    ShowMessage("No bitmap in the clipboard");
    const Exception error("Cannot share resources after the context has been created");
    Application->ShowException(&error);
    const struct {
        const char *Name;
        std::function<void()> Throw;
        const char *Text;
    } thrown[] = {
        {"the layer's exception", [] { throw Exception("from a handler"); }, "from a handler"},
        {"a standard exception", [] { throw std::runtime_error("standard"); }, "standard"},
        {"anything else", [] { throw 42; }, "Unknown exception"},
    };
    for (const auto &t : thrown) {
        try {
            t.Throw();
        } catch (...) {
            Application->HandleException(nullptr);
        }
    }

    TMessageBoxHandler mine = SetMessageBoxHandler(previous);
    EXPECT_TRUE(mine);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].Text, "No bitmap in the clipboard");
    EXPECT_EQ(shown[0].Kind, mkInformation);
    EXPECT_EQ(shown[1].Text, "Cannot share resources after the context has been created");
    EXPECT_EQ(shown[1].Kind, mkError);
    for (size_t i = 0; i < std::size(thrown); ++i) {
        EXPECT_EQ(shown[2 + i].Text, thrown[i].Text) << thrown[i].Name;
        EXPECT_EQ(shown[2 + i].Kind, mkError);
    }
    for (const TMessageBoxRequest &request : shown)
        EXPECT_EQ(request.Caption, "Texture Tessellon");
}

TEST_F(MessageBoxTest, TheRealBoxIsModalAndCaptionedWithTheTitle)
{
    Application->SetTitle("Box test caption");
    // Someone closes the box: find it by its caption and press Enter. If it
    // never appears, the test cannot go on, so it ends the program.
    std::thread closer([] {
        const int status = std::system("timeout 20 xdotool search --sync --onlyvisible --name '^Box test caption$' "
                                       "windowfocus --sync && xdotool key Return");
        if (status != 0) {
            std::fprintf(stderr, "no message box captioned 'Box test caption' appeared\n");
            std::abort();
        }
    });
    ShowMessage("Texture Tessellon version 1.0\r\n\r\nA box shown for real."); // returns once closed
    closer.join();
}

} // namespace
