// The walk of --check: the picture files under the paths given, in one sorted list that every
// machine of a split run makes alike, with what could not be walked as entries of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

// One entry of the walk: a picture file to check, or a place the walk could
// not go through, with why.
struct TWalkEntry {
    // As reported: the input as given, folder names joined with "/".
    std::string Path;
    // Empty for a picture file to check; else what the walk met there, in a
    // user's words ("The folder is missing", ...).
    std::string Problem;
    // The problem leaves nothing unchecked (a link leading back into its
    // own folder): a warning, not a failure.
    bool Warning = false;
};

struct TWalkHooks {
    // Called with each folder's path just before it is listed.
    std::function<void(const std::string &Folder)> BeforeFolder;
};

// Every picture file under Inputs (files, and folders searched through):
// names starting with "." inside a folder are passed over, folders reached
// through symbolic links are followed, each folder at most once whatever
// the links, and only regular files are taken. A file is a picture when its
// name ends in a type the tool reads (.png, .jpg, .tga, ...) or, without
// such a name, when its first bytes are a picture type's. Sorted by path
// (bytewise, whatever the locale), each path once.
std::vector<TWalkEntry> WalkPictures(const std::vector<std::string> &Inputs, const TWalkHooks &Hooks = {});

// Part Index (1-based) of Count disjoint parts of a sorted walk: every
// Count-th entry from the Index-th, so that the parts are as even as
// whole entries allow and stay the same for the same tree.
std::vector<TWalkEntry> TakeShard(std::vector<TWalkEntry> Entries, int Index, int Count);

// Whether a file name ends in a picture type the tool reads, in any case.
bool IsPictureName(const std::string &Name);
