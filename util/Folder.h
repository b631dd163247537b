// Creating a whole folder path, listing a folder's files and subfolders, and letting the user pick
// a folder.
#pragma once

#include "util/String.h"

// Creates every folder along `path` that does not exist yet, relative to the
// current folder unless the path is absolute. A leading drive name ('C:') or
// the empty first element of an absolute path ('/tmp') is taken as given and
// never probed or created. False when an element names something that is not
// a folder, or a folder cannot be created; folders made before stay.
bool CreateFolderPath(const TString<char> &path);

// Appends the bare names of the entries of the folder `path`: folders to
// `folders`, everything else to `files`, in the order the system lists them;
// "." and ".." are skipped. False, with both arrays untouched, when the folder
// cannot be searched.
bool ListFolder(const TString<char> &path, TDynArray<TString<char>> &files, TDynArray<TString<char>> &folders);

// Lets the user choose a folder in a modal dialog titled "Select folder...".
// False, with `path` unchanged, when the user cancels.
bool PickFolder(TString<char> &path);
