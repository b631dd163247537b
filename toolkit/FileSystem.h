// The file-system boundary for the library's Windows-style paths: streams, deletion, folders,
// the read-only attribute and a FindFirstFile-like folder search.
#pragma once

#include <cstdio>

// The file-system boundary. The library builds its paths with backslashes and
// accepts slashes too; every function here turns `\` into `/` before the path
// reaches the system, so those paths work unchanged on this platform.

// Opens a file stream like fopen. A folder is not a file: opening one fails
// here, as it would for a stream on Windows.
std::FILE *OpenFileStream(const char *path, const char *mode);

// Whether `path` names the file that `stream` has open: the same device and
// inode, however the path is spelt (another relative form, a link). False
// when nothing exists at `path`.
bool IsSameFile(std::FILE *stream, const char *path);

// Removes a file. Only a regular file (or a link) is removed: a folder or a
// device named by mistake stays where it is.
bool DeleteFile(const char *path);

// Whether something exists at `path`, and whether it is a folder. A path that
// ends in a separator names the folder itself.
bool ProbePath(const char *path, bool &isFolder);

// Creates one folder with the default permissions. Its parent must exist.
bool MakeFolder(const char *path);

// The read-only attribute: read-only means no write permission bit at all
// (owner, group and others). Setting it clears every write bit; clearing it
// gives the owner write permission back. No other permission bit changes.
bool GetReadOnlyAttribute(const char *path, bool &readOnly);
bool SetReadOnlyAttribute(const char *path, bool readOnly);

// A search for the entries of a folder that match a name pattern, in the
// manner of FindFirstFile / FindNextFile. The pattern is a path whose last
// element may hold the wildcards `*` (any run of characters) and `?` (any one
// character), matched without regard to case; a trailing ".*" also matches
// names without an extension, so "*.*" matches every name. A last element
// without wildcards finds that one entry, if it exists. Entries come in the
// order the system lists them, "." and ".." included when they match.
class TFileSearch {
public:
    TFileSearch();
    ~TFileSearch();
    TFileSearch(const TFileSearch &) = delete;
    TFileSearch &operator=(const TFileSearch &) = delete;

    // Starts a search and moves to the first match; false when nothing
    // matches or the folder cannot be read.
    bool First(const char *pattern);
    // Moves to the next match; false when there is none left.
    bool Next();
    void Close();

    // The current entry's bare name, and whether it is a folder (a link is
    // taken for what it points to).
    const char *Name() const;
    bool IsFolder() const;

private:
    struct Impl;
    Impl *P;
};

// Windows wildcard matching of one name against one pattern, case-insensitive
// for ASCII letters.
bool MatchesWildcard(const char *name, const char *pattern);
