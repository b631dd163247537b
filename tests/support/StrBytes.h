// The library's strings seen as std::string, for comparisons that show
// every byte, embedded NULs included.
#pragma once

#include <string>

#include "util/String.h"

inline std::string Bytes(const TString<char> &s) { return std::string(s.CStr(), s.Length()); }
