// --render, the preview frame of each input written to PNG without a display or a window,
// for scripts and build pipelines.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct TRenderSettings;

// --render: draws the frame the window would draw for each input, with no
// display and no window (an EGL context of its own), and writes it as a PNG
// file. One input goes to Settings.Output, unless that names a folder (it
// ends in "/" or is one); several go to OUTDIR/NAME.png, NAME being the
// input's file name without its extension. Each input is read, checked and
// uploaded as the window takes a picture file; one that cannot be used is
// named on `err` with the window's words for it, and the others are still
// drawn. With the state's Difference, each input is drawn as the window's
// Difference view against Settings.Previous, which must read and have the
// input's size (else nothing, or that input, is drawn). Returns the exit status: 0, or 1 when any input failed or nothing
// could be drawn.
int RenderPreviews(const TRenderSettings &settings, const std::vector<std::string> &inputs, std::ostream &err);

// Where the frame of `input` goes.
std::string RenderOutputPath(const std::string &output, bool toFolder, const std::string &input);
