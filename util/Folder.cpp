// Folder paths created element by element (drive and root taken as given), folder listings, and
// the folder picker.
#include "util/Folder.h"

#include "toolkit/FileSystem.h"
#include "platform/FolderDialog.h"

namespace {

bool IsDriveName(const TString<char> &piece) { return piece.Length() == 2 && piece.CharAt(1) == ':'; }

} // namespace

bool CreateFolderPath(const TString<char> &path)
{
    // Runs of separators are kept as empty pieces: they leave the path built
    // so far ending in a separator, which names the same folder again.
    const TDynArray<TString<char>> pieces = path.Replace('\\', '/').Split('/', false);
    TString<char> built;
    for (uint32_t i = 0; i < pieces.Count; ++i) {
        if (i > 0)
            built += '\\';
        built += pieces[i];
        // A drive name, or the root that an absolute path starts from (its
        // first piece is empty), is where the path stands, not a folder to
        // make. The empty path alone is neither, and fails below.
        if (i == 0 && (IsDriveName(pieces[i]) || (pieces[i].Length() == 0 && pieces.Count > 1)))
            continue;
        bool isFolder = false;
        if (ProbePath(built.CStr(), isFolder)) {
            if (isFolder)
                continue;
            return false;
        }
        if (!MakeFolder(built.CStr()))
            return false;
    }
    return true;
}

bool ListFolder(const TString<char> &path, TDynArray<TString<char>> &files, TDynArray<TString<char>> &folders)
{
    const TString<char> pattern = path + "\\*.*";
    TFileSearch search;
    if (!search.First(pattern.CStr()))
        return false;
    do {
        const char *name = search.Name();
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (search.IsFolder())
            folders.Add(TString<char>(name));
        else
            files.Add(TString<char>(name));
    } while (search.Next());
    search.Close();
    return true;
}

bool PickFolder(TString<char> &path)
{
    std::string chosen;
    if (!ShowFolderDialog("Select folder...", chosen))
        return false;
    path = TString<char>(chosen.c_str());
    return true;
}
