// The file-system boundary on POSIX: backslash paths made native, Windows-like file semantics, and
// a case-insensitive wildcard folder search with linear-time matching.
#include "toolkit/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// A null path becomes an empty one, which the system calls reject as not found. On POSIX a
// backslash is a legal name character, so a file whose name holds one cannot be reached through
// here.
std::string NativePath(const char *path)
{
    std::string native(path ? path : "");
    for (char &c : native) {
        if (c == '\\')
            c = '/';
    }
    return native;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// `*` and `?` with backtracking to the last star: linear in practice, and
// never worse than name length times pattern length.
bool MatchGlob(const char *name, const char *pattern, std::size_t patternLength)
{
    // n and p walk the name and the pattern; starPattern stays npos until a star is met. For
    // "abcb" against "*b", the star first covers nothing, then "a"; "b" matches but the pattern
    // ends too early, so the star grows to "abc" and the last "b" completes the match.
    std::size_t n = 0, p = 0;
    std::size_t starPattern = std::string::npos, starName = 0;
    while (name[n] != '\0') {
        // Tested before the literal comparison, so a star in the name cannot use up the pattern's
        // star as an ordinary character.
        if (p < patternLength && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < patternLength && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, each matching
    // nothing.
    while (p < patternLength && pattern[p] == '*')
        ++p;
    return p == patternLength;
}

bool HasWildcard(const std::string &text) { return text.find_first_of("*?") != std::string::npos; }

} // namespace

bool MatchesWildcard(const char *name, const char *pattern)
{
    // Passing the length lets the second attempt drop the last two characters without a copy:
    // "*.*" is retried as "*" and so matches "makefile".
    const std::size_t length = std::strlen(pattern);
    if (MatchGlob(name, pattern, length))
        return true;
    // "name.*" also matches "name": the extension may be absent altogether.
    return length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*' &&
           MatchGlob(name, pattern, length - 2);
}

std::FILE *OpenFileStream(const char *path, const char *mode)
{
    std::FILE *stream = std::fopen(NativePath(path).c_str(), mode);
    if (!stream)
        return nullptr;
    // POSIX lets fopen open a folder for reading, so the type is checked on the open stream
    // itself, leaving no gap between check and open.
    struct stat info {};
    if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        // Set after fclose, which may change errno itself.
        errno = EISDIR;
        return nullptr;
    }
    return stream;
}

bool IsSameFile(std::FILE *stream, const char *path)
{
    struct stat open {}, named {};
    if (!stream || fstat(fileno(stream), &open) != 0 || stat(NativePath(path).c_str(), &named) != 0)
        return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool DeleteFile(const char *path)
{
    const std::string native = NativePath(path);
    struct stat info {};
    // lstat looks at a link itself, so a link to a folder passes the test below and unlink removes
    // the link, not its target.
    if (lstat(native.c_str(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        errno = EPERM;
        return false;
    }
    return unlink(native.c_str()) == 0;
}

bool ProbePath(const char *path, bool &isFolder)
{
    struct stat info {};
    if (stat(NativePath(path).c_str(), &info) != 0)
        return false;
    isFolder = S_ISDIR(info.st_mode);
    return true;
}

bool MakeFolder(const char *path) { return mkdir(NativePath(path).c_str(), 0777) == 0; }

namespace {
constexpr mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
}

bool GetReadOnlyAttribute(const char *path, bool &readOnly)
{
    struct stat info {};
    if (stat(NativePath(path).c_str(), &info) != 0)
        return false;
    // Judges the mode bits alone, not whether this process may write.
    readOnly = (info.st_mode & WriteBits) == 0;
    return true;
}

bool SetReadOnlyAttribute(const char *path, bool readOnly)
{
    const std::string native = NativePath(path);
    struct stat info {};
    if (stat(native.c_str(), &info) != 0)
        return false;
    const mode_t permissions = info.st_mode & 07777;
    // Setting turns 0664 into 0444; clearing then gives 0644, so the group's write bit is not
    // restored. A mode that already has some write bit, such as 0464, is left as it is.
    const mode_t wanted = readOnly ? (permissions & ~WriteBits)
                                   : ((permissions & WriteBits) ? permissions : (permissions | S_IWUSR));
    if (wanted == permissions)
        return true;
    return chmod(native.c_str(), wanted) == 0;
}

struct TFileSearch::Impl {
    DIR *Folder = nullptr;
    std::string NamePattern;
    std::string Name;
    bool IsFolder = false;

    bool EntryIsFolder(const dirent *entry) const
    {
        if (entry->d_type == DT_DIR)
            return true;
        // Links must be followed, and some file systems report no type at all; only these cases
        // cost an extra system call.
        if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            return false;
        struct stat info {};
        return fstatat(dirfd(Folder), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }

    bool Advance()
    {
        while (const dirent *entry = readdir(Folder)) {
            if (!MatchesWildcard(entry->d_name, NamePattern.c_str()))
                continue;
            // Copied because the next readdir may overwrite the entry.
            Name = entry->d_name;
            IsFolder = EntryIsFolder(entry);
            return true;
        }
        return false;
    }
};

TFileSearch::TFileSearch() : P(new Impl) {}

TFileSearch::~TFileSearch()
{
    Close();
    delete P;
}

bool TFileSearch::First(const char *pattern)
{
    Close();
    const std::string native = NativePath(pattern);
    const std::size_t slash = native.rfind('/');
    // The slash stays with the folder, so "\*" searches "/" and not an empty path.
    std::string folder = slash == std::string::npos ? std::string("./") : native.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    if (name.empty())
        return false;

    if (!HasWildcard(name)) {
        // A plain name is looked up directly, as the system spells it.
        bool isFolder = false;
        // Folder stays null on this path, so Next returns false after the single entry.
        if (!ProbePath(native.c_str(), isFolder))
            return false;
        P->Name = name;
        P->IsFolder = isFolder;
        return true;
    }

    P->Folder = opendir(folder.c_str());
    if (!P->Folder)
        return false;
    P->NamePattern = std::move(name);
    if (P->Advance())
        return true;
    Close();
    return false;
}

bool TFileSearch::Next()
{
    if (!P->Folder)
        return false;
    return P->Advance();
}

void TFileSearch::Close()
{
    if (P->Folder)
        closedir(P->Folder);
    // Null marks the search as ended, which makes repeated calls harmless, including the
    // destructor's. Name and IsFolder keep the last match.
    P->Folder = nullptr;
    P->NamePattern.clear();
}

const char *TFileSearch::Name() const { return P->Name.c_str(); }

bool TFileSearch::IsFolder() const { return P->IsFolder; }
