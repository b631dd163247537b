// Path splitting on either separator, scanning from the end, and normalisation to single backslashes.
#include "util/Path.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Index of the last separator, scanning from the end.
bool FindLastSeparator(const TString<char> &path, uint32_t &pos)
{
    // The index runs one ahead of the character tested, so the unsigned counter can stop at 0
    // without wrapping.
    for (uint32_t i = path.Length(); i > 0; --i) {
        if (IsSeparator(path.CharAt(i - 1))) {
            pos = i - 1;
            return true;
        }
    }
    return false;
}

} // namespace

TString<char> ExtractFileTitle(const TString<char> &path)
{
    // FindLast leaves its position alone on a miss, and 0 is also a valid index, so the three
    // flags decide what was found.
    uint32_t dot = 0, slash = 0, backslash = 0;
    const bool hasDot = path.FindLast('.', dot);
    const bool hasSlash = path.FindLast('/', slash);
    const bool hasBackslash = path.FindLast('\\', backslash);

    const bool hasSeparator = hasSlash || hasBackslash;
    uint32_t separator = 0;
    if (hasSlash)
        separator = slash;
    // With both kinds present the later one wins: 'a\b/c.x' has the backslash at 1 and the slash
    // at 3, so the title starts at 4.
    if (hasBackslash && (!hasSlash || backslash > slash))
        separator = backslash;

    if (!hasSeparator && !hasDot)
        return path;

    // A dot before the last separator belongs to a folder: in 'C:\my.dir\brick' the dot is at 5
    // and the separator at 9, so the end moves to the full length and the title is 'brick'.
    uint32_t end = dot;
    if (!hasDot || (hasSeparator && dot < separator))
        end = path.Length();

    if (!hasSeparator)
        return path.Left(end);
    return path.Slice(separator + 1, end);
}

TString<char> ExtractFileName(const TString<char> &path)
{
    uint32_t separator = 0;
    if (!FindLastSeparator(path, separator))
        return path;
    return path.Slice(separator + 1, path.Length());
}

TString<char> ExtractFileDir(const TString<char> &path)
{
    uint32_t separator = 0;
    if (!FindLastSeparator(path, separator))
        return TString<char>();
    // The separator itself is dropped, so '/tmp' gives the empty string, just like a path without
    // any separator.
    return path.Left(separator);
}

TString<char> NormalizePath(const TString<char> &path)
{
    // Converting first lets a mixed run such as '/\' collapse as one. Empty pieces at either end
    // survive, so 'a//b/' becomes 'a\b\'.
    const TDynArray<TString<char>> pieces = path.Replace('/', '\\').Split('\\', true);
    TString<char> result;
    for (uint32_t i = 0; i < pieces.Count; ++i) {
        if (i > 0)
            result += '\\';
        result += pieces[i];
    }
    return result;
}
