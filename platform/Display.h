#pragma once

// Whether the session names a display a window could open on: an X11
// display (DISPLAY) or a Wayland one (WAYLAND_DISPLAY). Asked before the
// toolkit starts, which would otherwise abort the process without one.
bool HasDisplay();
