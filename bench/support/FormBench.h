// The tool's main form drawing into an offscreen full-HD framebuffer, shared by the benchmarks
// that time frames and pastes the way the window makes them.
#pragma once

#include <string>

#include "tests/support/Framebuffer.h"

class TMain;

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

// The form, drawing into an offscreen framebuffer of full-HD size in its
// own context, with the placeholder drawn once. Made once for the whole
// run; Error says why it is not Ready, or what message box a run raised.
struct TFormBench {
    TMain *Form = nullptr;
    TFramebuffer Framebuffer;
    bool Ready = false;
    std::string Error;

    TFormBench();
};

TFormBench &FormBench();
