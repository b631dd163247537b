// Runs the command-line modes that end without a window (help, version, reports, usage errors)
// and refuses the window early when there is no display to open it on.
#include "app/cli/Console.h"

#include <unistd.h>

#include <iostream>
#include <ostream>

#include "app/cli/CheckRun.h"
#include "app/cli/CommandLine.h"
#include "app/cli/HeadlessRender.h"
#include "app/cli/SeamReport.h"
#include "image/LinearLight.h"
#include "platform/Display.h"

const char *const NoDisplayMessage =
    "tessellon: no display found (DISPLAY and WAYLAND_DISPLAY are unset); use --render for headless previews";

std::optional<int> RunWithoutWindow(const TCommandLine &line, std::ostream &out, std::ostream &err)
{
    if (!line.Error.empty()) {
        err << line.Error << "\n" << UsageHint << "\n";
        return 2;
    }
    // Every picture of this run, the window's included, is filtered so.
    SetSrgbFiltering(line.Render.Srgb);
    switch (line.Mode) {
    case TRunMode::Help:
        out << UsageText();
        return 0;
    case TRunMode::Version:
        out << VersionText << "\n";
        return 0;
    case TRunMode::Seams:
        return ReportSeams(line.Inputs, line.Json, out, err, line.Previous);
    case TRunMode::Render:
        return RenderPreviews(line.Render, line.Inputs, err);
    case TRunMode::Check: {
        TCheckRun run;
        run.Settings = line.Check;
        run.Json = line.Json;
        // Progress only on the program's own error stream, and only when a
        // person watches it: a CI log or a file gets the records alone.
        run.Progress = &err == &std::cerr && isatty(STDERR_FILENO);
        return RunChecks(line.Inputs, run, out, err);
    }
    case TRunMode::Window:
        break;
    }
    if (!HasDisplay()) {
        err << NoDisplayMessage << "\n";
        return 1;
    }
    return std::nullopt;
}
