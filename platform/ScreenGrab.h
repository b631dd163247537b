// Reading back what the window system actually shows of a window, for tests that judge the pixels
// a user would see.
#pragma once

#include <cstdint>
#include <vector>

class TWinControl;

// Reads what the window system shows of a control's window (child windows
// included), as RGBA rows, top row first. False when the control has no
// window or the screen cannot be read.
bool GrabWindow(TWinControl *Control, int &Width, int &Height, std::vector<uint8_t> &Rgba);
// The same for any window, by its X11 id.
bool GrabNativeWindow(unsigned long WindowId, int &Width, int &Height, std::vector<uint8_t> &Rgba);
// Only the rectangle of AreaWidth x AreaHeight pixels from (X, Y) of the
// window, clipped to it: far quicker than the whole window when a few rows
// are watched.
bool GrabNativeWindowArea(unsigned long WindowId, int X, int Y, int AreaWidth, int AreaHeight, int &Width,
                          int &Height, std::vector<uint8_t> &Rgba);
