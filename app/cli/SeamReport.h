#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The seam report of the command line: reads each input picture and prints
// its seam scores, one line "NAME<TAB>x<TAB>y" per input (two decimals),
// or, with json, one array of {"file": NAME, "x": X, "y": Y}. NAME is the
// input as given. An input that cannot be used (unreadable, not a picture,
// a size the window would refuse) is named with its reason on `err` and left
// out. Returns the exit status: 0, or 1 when any input failed.
int ReportSeams(const std::vector<std::string> &inputs, bool json, std::ostream &out, std::ostream &err);
