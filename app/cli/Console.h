// The way out without a window: everything the command line asks for that never needs the desktop,
// answered with an exit status.
#pragma once

#include <iosfwd>
#include <optional>

struct TCommandLine;

// Everything the command line asks for that ends without the window: help,
// version, wrong arguments, the reports, and a window asked for where there
// is no display. Returns the exit status then; nothing when the window is
// to open.
std::optional<int> RunWithoutWindow(const TCommandLine &line, std::ostream &out, std::ostream &err);

// Said when the window is asked for without any display.
extern const char *const NoDisplayMessage;
