// Tests of the window-system choice from a table of session environments.
#include <gtest/gtest.h>

#include "toolkit/WindowSystem.h"

namespace {

// Over the rows of this table, "wayland;xcb" is expected only when the platform variable is null
// or empty, the Wayland socket name is not empty, and the session type is not "x11". Other
// combinations expect an empty string.
TEST(WindowSystem, WaylandSessionsRunNativelyAndAnExplicitChoiceWins)
{
    struct TCase {
        const char *Name;
        const char *QtPlatform;
        const char *WaylandDisplay;
        const char *SessionType;
        const char *Expected;
    };
    // Null stands for an unset variable and "" for one set to nothing; both forms appear because
    // the two must give the same answer.
    const TCase cases[] = {
        {"Wayland session", nullptr, "wayland-0", "wayland", "wayland;xcb"},
        {"Wayland socket, session type unknown", nullptr, "wayland-0", nullptr, "wayland;xcb"},
        {"empty platform variable counts as unset", "", "wayland-0", "wayland", "wayland;xcb"},
        {"forced to X11", "xcb", "wayland-0", "wayland", ""},
        {"forced to Wayland", "wayland", "wayland-0", "wayland", ""},
        {"X11 session", nullptr, nullptr, "x11", ""},
        {"X11 session with a nested compositor's socket", nullptr, "wayland-1", "x11", ""},
        {"no Wayland socket", nullptr, nullptr, "wayland", ""},
        {"empty Wayland socket name", nullptr, "", "wayland", ""},
        {"console, tests under Xvfb", nullptr, nullptr, nullptr, ""},
    };
    // EXPECT_EQ lets the later rows run after a mismatch, and the streamed name tells which row
    // failed.
    for (const TCase &c : cases)
        EXPECT_EQ(PreferredWindowSystem(c.QtPlatform, c.WaylandDisplay, c.SessionType), c.Expected) << c.Name;
}

} // namespace
