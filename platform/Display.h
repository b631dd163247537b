// Whether the session has a display to open a window on, asked before the toolkit starts since
// Qt would otherwise abort the process without one.
#pragma once

// Whether the session names a display a window could open on: an X11
// display (DISPLAY) or a Wayland one (WAYLAND_DISPLAY). Asked before the
// toolkit starts, which would otherwise abort the process without one.
bool HasDisplay();
