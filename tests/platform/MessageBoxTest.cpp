// Tests of message boxes: every box through the replaceable handler with the title as caption, and
// the real box shown modal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/Application.h"
#include "toolkit/Exception.h"
#include "toolkit/MessageBox.h"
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

// The standard output of a shell command, without the last line break.
std::string OutputOf(const std::string &command)
{
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t count = 0;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, count);
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

TEST_F(MessageBoxTest, TheRealBoxIsModalAndCaptionedWithTheTitle)
{
    Application->SetTitle("Box test caption");
    // Someone closes the box: find it by its caption, note what the window
    // system says of it, and press Enter. The box can be found before the
    // window manager lets it take the focus, so the key is pressed again
    // until the box has gone. If it never appears, the test cannot go on, so
    // it ends the program.
    std::atomic<bool> closed{false};
    std::string windowState;
    std::thread closer([&closed, &windowState] {
        for (int attempt = 0; attempt < 100 && !closed; ++attempt) {
            const std::string id = OutputOf("xdotool search --onlyvisible --name '^Box test caption$' | head -n 1");
            if (!id.empty()) {
                if (windowState.empty())
                    windowState = OutputOf("xprop -id " + id + " _NET_WM_STATE");
                (void)std::system(("xdotool windowfocus " + id + " key Return 2>/dev/null").c_str());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (!closed) {
            std::fprintf(stderr, "no message box captioned 'Box test caption' appeared and closed within 20 s\n");
            std::abort();
        }
    });
    ShowMessage("Texture Tessellon version 1.0\r\n\r\nA box shown for real."); // returns once closed
    closed = true;
    closer.join();
    // The closer saw the box under its caption while ShowMessage had not
    // returned, and the window system knew it as modal.
    EXPECT_NE(windowState.find("_NET_WM_STATE_MODAL"), std::string::npos) << windowState;
}

} // namespace
