// Walking folders for --check with POSIX calls: each folder's own identity (device, inode) keeps
// links from walking a folder twice or in circles, and every failure becomes an entry.
#include "app/cli/TreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace {

using TFolderId = std::pair<dev_t, ino_t>;

// Only the ASCII letters change, so the result doesn't hang on the locale and the bytes of a UTF-8
// name stay as they are.
std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The first bytes of the picture types the tool reads, for files named
// otherwise (TGA has no such mark and is known by its name only).
bool LooksLikePicture(const unsigned char *b, size_t n)
{
    // The length is tested before the compare, so a file shorter than a mark simply doesn't match.
    // strlen stops at a zero byte, which is why the two TIFF marks, each holding one, are compared
    // below with an explicit length of 4.
    const auto starts = [&](const char *mark, size_t at = 0) {
        const size_t length = std::strlen(mark);
        return n >= at + length && std::memcmp(b + at, mark, length) == 0;
    };
    return starts("\x89PNG\r\n\x1a\n") || (n >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) ||
           starts("GIF87a") || starts("GIF89a") || starts("BM") || (n >= 4 && std::memcmp(b, "II*\0", 4) == 0) ||
           (n >= 4 && std::memcmp(b, "MM\0*", 4) == 0) || (starts("RIFF") && starts("WEBP", 8));
}

// Reads the first bytes of a regular file; a file that cannot be read is
// not known to be a picture.
bool StartsLikePicture(int folder, const char *name)
{
    // O_NONBLOCK keeps the open from hanging should the name have become a pipe since it was
    // looked at.
    const int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    unsigned char head[16];
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    return got > 0 && LooksLikePicture(head, size_t(got));
}

// An input of "/" gives "/name", not "//name".
std::string Join(const std::string &folder, const std::string &name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// A folder's path as its records name it: ending in "/".
std::string FolderName(const std::string &path) { return path.empty() || path.back() != '/' ? path + "/" : path; }

std::string ErrorText(int error) { return std::strerror(error); }

// Walks depth first and appends to Out in the order met; sorting and removing equal paths is left
// to WalkPictures.
class TWalker {
public:
    TWalker(std::vector<TWalkEntry> &out, const TWalkHooks &hooks) : Out(out), Hooks(hooks) {}

    void Input(const std::string &path)
    {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            // Copied at once, since later calls may overwrite errno.
            const int error = errno;
            Problem(path, error == ENOENT ? "The file or folder is missing" : "Cannot read it: " + ErrorText(error));
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            Folder(path, {st.st_dev, st.st_ino});
        } else if (S_ISREG(st.st_mode)) {
            // Only the last part of the path is judged: "dir/.png" becomes ".png", which
            // IsPictureName refuses for having nothing before the type, though the whole path
            // would have passed.
            const size_t slash = path.rfind('/');
            if (IsPictureName(path.substr(slash == std::string::npos ? 0 : slash + 1)) ||
                StartsLikePicture(AT_FDCWD, path.c_str()))
                Out.push_back({path, {}, false});
        }
    }

private:
    void Problem(const std::string &path, std::string problem, bool warning = false)
    {
        Out.push_back({path, std::move(problem), warning});
    }

    void Folder(const std::string &path, TFolderId id)
    {
        // Visited is never emptied, so a folder keeps the path it was first reached by, across all
        // inputs.
        if (!Visited.insert(id).second)
            return; // walked already, through another name
        if (Hooks.BeforeFolder)
            Hooks.BeforeFolder(path);
        DIR *dir = opendir(path.c_str());
        if (!dir) {
            const int error = errno;
            Problem(FolderName(path), error == ENOENT ? "The folder is missing" : "Cannot read the folder: " + ErrorText(error));
            return;
        }
        std::vector<std::pair<std::string, unsigned char>> names;
        for (;;) {
            // readdir returns null both at the end and on failure, and only errno tells them
            // apart. After a failure the names already read are still walked.
            errno = 0;
            const dirent *entry = readdir(dir);
            if (!entry) {
                if (errno != 0)
                    Problem(FolderName(path), "Cannot read the whole folder: " + ErrorText(errno));
                break;
            }
            // Hidden names, and "." and "..".
            if (entry->d_name[0] == '.')
                continue;
            // The name is copied because the next readdir may reuse the entry. The type is kept
            // for a name that can no longer be looked up below.
            names.emplace_back(entry->d_name, entry->d_type);
        }
        // Sorted so that, when two links in one folder lead to the same place, the name that wins
        // doesn't depend on the order the system lists them in.
        std::sort(names.begin(), names.end());
        Ancestors.emplace(id, path);
        const int fd = dirfd(dir);
        for (const auto &[name, type] : names) {
            const std::string child = Join(path, name);
            struct stat st {};
            // Follows links, so st describes the target and its identity is the one compared
            // below.
            if (fstatat(fd, name.c_str(), &st, 0) != 0) {
                const int error = errno;
                struct stat link {};
                // Looks at the name itself: if a link is there, its target is what failed. The
                // message uses the error saved from the first call.
                if (fstatat(fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
                    Problem(child, error == ENOENT ? "The link leads nowhere"
                                                   : "Cannot follow the link: " + ErrorText(error));
                else if (type == DT_DIR)
                    Problem(FolderName(child), "The folder is missing");
                else if (IsPictureName(name))
                    Problem(child, error == ENOENT ? "The file is missing" : "Cannot read the file: " + ErrorText(error));
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                const TFolderId childId{st.st_dev, st.st_ino};
                // Asked before Folder, whose Visited test would pass over the circle without a
                // word. With "a/b/up" linking to "a", the walk warns at "a/b/up"; a link to a
                // folder already finished adds nothing.
                const auto ancestor = Ancestors.find(childId);
                if (ancestor != Ancestors.end())
                    Problem(child, "a link back to " + ancestor->second + ", not followed again", true);
                else
                    Folder(child, childId);
            } else if (S_ISREG(st.st_mode) && (IsPictureName(name) || StartsLikePicture(fd, name.c_str()))) {
                Out.push_back({child, {}, false});
            }
        }
        // Erased on the way out, so that Ancestors holds just the chain from the input down to the
        // current folder.
        Ancestors.erase(id);
        // Also closes fd, which belongs to dir; each level of nesting keeps one descriptor open
        // until here.
        closedir(dir);
    }

    std::vector<TWalkEntry> &Out;
    // A reference, so the hooks must outlive the walker.
    const TWalkHooks &Hooks;
    std::set<TFolderId> Visited;
    // The folders being walked, outermost first: a link to one of them
    // would walk in a circle.
    std::map<TFolderId, std::string> Ancestors;
};

} // namespace

bool IsPictureName(const std::string &Name)
{
    static const char *const types[] = {".png", ".jpg", ".jpeg", ".jpe", ".bmp", ".gif",
                                        ".tga", ".tif", ".tiff", ".webp"};
    const std::string name = Lower(Name);
    for (const char *type : types) {
        const size_t length = std::strlen(type);
        // Something must stand before the type: "x.png" matches from position 1, ".png" alone
        // doesn't.
        if (name.size() > length && name.compare(name.size() - length, length, type) == 0)
            return true;
    }
    return false;
}

std::vector<TWalkEntry> WalkPictures(const std::vector<std::string> &Inputs, const TWalkHooks &Hooks)
{
    std::vector<TWalkEntry> entries;
    // One walker serves every input, so a folder given twice, or inside another input, is walked
    // once.
    TWalker walker(entries, Hooks);
    for (const std::string &input : Inputs)
        walker.Input(input);
    // Stable, so of entries with equal paths the one met first is kept. Paths are compared as
    // text: a file given as "x.png" and "./x.png" stays twice.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TWalkEntry &a, const TWalkEntry &b) { return a.Path < b.Path; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const TWalkEntry &a, const TWalkEntry &b) { return a.Path == b.Path; }),
                  entries.end());
    return entries;
}

std::vector<TWalkEntry> TakeShard(std::vector<TWalkEntry> Entries, int Index, int Count)
{
    if (Count <= 1)
        return Entries;
    std::vector<TWalkEntry> part;
    // With 7 entries and Count 3, Index 2 takes positions 1 and 4, and Index 1 takes 0, 3 and 6.
    // Index must lie in 1 to Count for the parts to be disjoint; one beyond the number of entries
    // gives an empty part.
    for (size_t i = size_t(Index - 1); i < Entries.size(); i += size_t(Count))
        part.push_back(std::move(Entries[i]));
    return part;
}
