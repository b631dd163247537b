// The command line's seam report, for checking textures in scripts without opening the window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The seam report of the command line: reads each input picture and prints
// its seam scores, one line "NAME<TAB>x<TAB>y" per input (two decimals),
// or, with json, one array of {"file": NAME, "x": X, "y": Y}. NAME is the
// input as given. An input that cannot be used (unreadable, not a picture,
// a size the window would refuse) is named with its reason on `err` and left
// out; the reason is worded as the window words it for the same file.
// Needs no display and no GL, but asks a headless GL context for GL's
// largest texture side once a picture passes every other check, so that
// the window's limit applies too (none when no such context can be made).
// With previous (an older version's file), each line goes on with that
// file's scores, "NAME<TAB>x<TAB>y<TAB>PREVIOUS-x<TAB>PREVIOUS-y", and each
// JSON object has "previous": {"file": ..., "x": ..., "y": ...}; when the
// older version cannot be used, nothing is reported and it is named on `err`.
// An input that belongs to a material of several maps (bricks_normal.png
// beside bricks_albedo.png) reports every map of it, each on its own line
// (NAME being the map's file beside the input) or in its own JSON object
// with a "map" field ("albedo", "normal", ...); each map once however many
// of them are named.
// Returns the exit status: 0, or 1 when any input failed.
int ReportSeams(const std::vector<std::string> &inputs, bool json, std::ostream &out, std::ostream &err,
                const std::string &previous = std::string());
