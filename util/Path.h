// Taking paths apart (title, name, folder) and normalising them, accepting both separators and
// building with the backslash.
#pragma once

#include "util/String.h"

// Taking paths apart. Both the slash and the backslash separate elements;
// paths built here use the backslash.

// The last element without its extension: 'C:\tex\brick.bmp' gives 'brick'.
// Only a dot inside the last element starts an extension, so '.hidden' has
// an empty title.
TString<char> ExtractFileTitle(const TString<char> &path);

// The last element: 'C:\tex\brick.bmp' gives 'brick.bmp'.
TString<char> ExtractFileName(const TString<char> &path);

// Everything before the last separator: 'C:\tex\brick.bmp' gives 'C:\tex'.
TString<char> ExtractFileDir(const TString<char> &path);

// Backslashes only, each run of separators made one.
TString<char> NormalizePath(const TString<char> &path);
