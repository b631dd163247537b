// Which window-system plugin the toolkit is asked for, so the tool runs natively on Wayland where
// the session is Wayland and an explicit QT_QPA_PLATFORM still wins.
#pragma once

#include <string>

// Which of the toolkit's window-system plugins the tool asks for, from the
// session's environment. In a Wayland session the tool runs natively on
// Wayland, with X11 (XWayland) as the fallback when the Wayland plugin is
// missing or cannot connect. The toolkit of Debian 12 would otherwise pick
// X11 on GNOME's Wayland session. An explicit QT_QPA_PLATFORM (wayland or
// xcb) always wins. Empty: leave the choice to the toolkit.
std::string PreferredWindowSystem(const char *QtPlatform, const char *WaylandDisplay, const char *SessionType);

// Applies PreferredWindowSystem to this process's environment; call before
// the toolkit starts.
void ChooseWindowSystem();
