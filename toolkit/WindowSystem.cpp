// Picks Wayland with an X11 fallback in Wayland sessions, leaving explicit choices and X11 sessions
// alone.
#include "toolkit/WindowSystem.h"

#include <cstdlib>
#include <cstring>

namespace {

bool Empty(const char *Value) { return !Value || !*Value; }

} // namespace

std::string PreferredWindowSystem(const char *QtPlatform, const char *WaylandDisplay, const char *SessionType)
{
    if (!Empty(QtPlatform) || Empty(WaylandDisplay))
        return {};
    // A session that says it is X11 keeps X11, even with a Wayland socket
    // named in the environment (a nested compositor, say).
    if (!Empty(SessionType) && std::strcmp(SessionType, "wayland") != 0)
        return {};
    return "wayland;xcb";
}

void ChooseWindowSystem()
{
    const std::string choice = PreferredWindowSystem(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                                                     std::getenv("XDG_SESSION_TYPE"));
    if (!choice.empty())
        setenv("QT_QPA_PLATFORM", choice.c_str(), 1);
}
