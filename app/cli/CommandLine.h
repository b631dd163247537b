// What the tool was asked to do on its command line, and the parser that turns arguments
// into it; options are one table, so a new option is one more row.
#pragma once

#include <string>
#include <vector>

#include "app/cli/CheckSettings.h"
#include "app/preview/PreviewState.h"

// What the tool was asked to do on its command line:
//
//   tessellon [OPTIONS] [FILE]
//
// Options are long ("--name", "--name VALUE" or "--name=VALUE"); "--" ends
// them, so that a file whose name starts with "-" can still be given.
// Everything else is a positional argument.
enum class TRunMode {
    Window,  // the desktop window
    Help,    // print the usage and exit
    Version, // print the version and exit
    Seams,   // print the seam scores of Inputs and exit
    Render,  // draw a preview frame of each of Inputs into a PNG file and exit
    Check,   // judge every picture under Inputs (files and folders) and exit
};

// What --render draws: the frame the window would draw at a client area of
// Width x Height with State, written to Output (a file for one input; a
// folder, written as OUTDIR/NAME.png, for several or when it ends in "/").
struct TRenderSettings {
    std::string Output;
    // With State.Difference: the older version each input is compared with.
    std::string Previous;
    TPreviewState State;
    int Width = 1280;
    int Height = 720;
    // Colour textures as sRGB textures, filtered in linear light (--srgb);
    // the window takes it too.
    bool Srgb = true;
    // --lit and --normal-y: 1 on (down), 0 off (up), -1 as the material's
    // files say (lit with a normal or height map; green down for "normaldx").
    int Lit = -1;
    int GreenDown = -1;
};

struct TCommandLine {
    TRunMode Mode = TRunMode::Window;
    // With Seams: a JSON array instead of tab-separated lines; with Check,
    // one JSON object a line.
    bool Json = false;
    TRenderSettings Render;
    TCheckSettings Check;
    // Some option that only --check uses was given.
    bool CheckOptions = false;
    // Some option that only --render uses was given.
    bool RenderOptions = false;
    // --previous OLDFILE: with --seams, its scores beside each input's; with
    // --render --difference, the version each input is compared with.
    std::string Previous;
    // The positional arguments in order: the inputs of the report modes.
    std::vector<std::string> Inputs;
    // In window mode: the picture file to show at start (the one positional
    // argument allowed there), empty for none.
    std::string File;
    // In window mode: Follow Clipboard is on from the start.
    bool FollowClipboard = false;
    // When not empty the command line is wrong, and this one line says why;
    // nothing else in the result is meaningful.
    std::string Error;
};

// One option: its long name, an optional one-letter alias ("-h"), the name
// of its value (null for a switch), the line of help, and what it does to
// the result; a value it cannot take is refused by setting the result's
// Error to the reason. The tool's options are one table of these; a new
// option is one more row.
struct TOption {
    const char *Name;
    const char *Short;
    const char *Value;
    const char *Help;
    void (*Apply)(TCommandLine &line, const std::string &value);
};

// Parses the arguments after the program's name with the tool's options.
TCommandLine ParseCommandLine(const std::vector<std::string> &args);
// The same with another option table.
TCommandLine ParseCommandLine(const std::vector<std::string> &args, const std::vector<TOption> &options);

// The text of --help, ending in a newline.
std::string UsageText();
// The line that follows a command-line error.
extern const char *const UsageHint;
// The text of --version.
extern const char *const VersionText;
