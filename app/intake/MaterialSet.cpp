// Finding a material's maps by their names: suffix tables, the stem compared in any letter case,
// and the folder listed with the standard library.
#include "app/intake/MaterialSet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

// Groups the texture files of one material by name alone, without opening any of them. A name is
// cut into title and extension, the title's end is matched against the suffix table, and what
// precedes the separator becomes the stem that ties files together. Discovery parses the given
// file first, then fills the remaining slots from the sorted folder names with equal stems; the
// disk entry point only gathers those names.
struct TSuffix {
    const char *Text;
    TMapKind Kind;
    bool Inverted;
    bool GreenDown;
};

// Lower case; matched at the end of the name after a separator.
constexpr TSuffix Suffixes[] = {
    {"albedo", mkAlbedo, false, false},      {"basecolor", mkAlbedo, false, false},
    {"base_color", mkAlbedo, false, false},  {"diffuse", mkAlbedo, false, false},
    {"color", mkAlbedo, false, false},       {"col", mkAlbedo, false, false},
    {"normal", mkNormal, false, false},      {"nrm", mkNormal, false, false},
    {"nor", mkNormal, false, false},         {"normalgl", mkNormal, false, false},
    {"normaldx", mkNormal, false, true},     {"n", mkNormal, false, false},
    {"roughness", mkRoughness, false, false}, {"rough", mkRoughness, false, false},
    {"rgh", mkRoughness, false, false},      {"gloss", mkRoughness, true, false},
    {"glossiness", mkRoughness, true, false}, {"height", mkHeight, false, false},
    {"disp", mkHeight, false, false},        {"displacement", mkHeight, false, false},
    {"bump", mkHeight, false, false},        {"ao", mkOcclusion, false, false},
    {"occlusion", mkOcclusion, false, false},
};

// Extensions of the picture files a set may hold, lower case.
constexpr const char *PictureExtensions[] = {"png", "bmp", "jpg", "jpeg", "gif", "tga", "tif", "tiff",
                                             "webp", "exr", "dds", "ktx2", "ppm", "pgm", "pbm"};

// Works byte by byte, so the result has the length of the input and offsets found in it also hold
// for the original text.
std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool IsSeparator(char c) { return c == '_' || c == '-' || c == '.' || c == ' '; }

// The name without folder and, split off, its extension (without the dot).
void SplitName(const std::string &FileName, std::string &Title, std::string &Extension)
{
    std::string name = FileName;
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    // Only the last dot splits, so "rock.normal.png" gives the title "rock.normal", whose inner
    // dot can still serve as the separator before the suffix.
    const size_t dot = name.rfind('.');
    // A name that starts with its only dot (".png") has no title to speak of.
    if (dot == std::string::npos || dot == 0) {
        Title = name;
        Extension.clear();
        return;
    }
    Title = name.substr(0, dot);
    Extension = Lower(name.substr(dot + 1));
}

// Expects lower case, as SplitName delivers it; an empty extension matches nothing.
bool IsPictureExtension(const std::string &Extension)
{
    return std::any_of(std::begin(PictureExtensions), std::end(PictureExtensions),
                       [&](const char *known) { return Extension == known; });
}

} // namespace

const char *MapKindName(TMapKind Kind)
{
    // Indexed by TMapKind, so the order here must follow the enum's values.
    static constexpr const char *names[MapKindCount] = {"albedo", "normal", "roughness", "height", "occlusion"};
    return Kind < MapKindCount ? names[Kind] : "map";
}

TMapName ParseMapName(const std::string &FileName)
{
    std::string title, extension;
    SplitName(FileName, title, extension);
    const std::string lower = Lower(title);
    TMapName result;
    result.Stem = title;
    // Length of the longest suffix matched so far; shorter or equal ones are skipped, which makes
    // the result independent of the table's order.
    size_t best = 0;
    for (const TSuffix &suffix : Suffixes) {
        const size_t length = std::char_traits<char>::length(suffix.Text);
        // A stem of at least one character, then a separator, then the suffix.
        if (length <= best || lower.size() < length + 2 || lower.compare(lower.size() - length, length, suffix.Text) != 0 ||
            !IsSeparator(lower[lower.size() - length - 1]))
            continue;
        best = length;
        // Cut from the title, not its lower-case copy, to keep the spelling: "Brick_Base_Color"
        // has 16 characters, less 10 for the suffix and 1 for the separator, leaving "Brick".
        result.Stem = title.substr(0, title.size() - length - 1);
        result.Kind = suffix.Kind;
        result.HasSuffix = true;
        result.Inverted = suffix.Inverted;
        result.GreenDown = suffix.GreenDown;
    }
    return result;
}

int TMaterialSet::Count() const
{
    return int(std::count_if(Maps.begin(), Maps.end(), [](const TMaterialMap &map) { return !map.File.empty(); }));
}

TMaterialSet DiscoverMaterialSet(const std::string &FileName, const std::vector<std::string> &Listing)
{
    const TMapName given = ParseMapName(FileName);
    TMaterialSet set;
    set.Stem = given.Stem;
    std::string name = FileName;
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    // The given file takes its slot before the listing is looked at, so no other file of its kind
    // can displace it.
    set.Maps[given.Kind] = {name, given.Inverted, given.GreenDown};
    if (!given.HasSuffix)
        return set;
    const std::string stem = Lower(given.Stem);
    std::vector<std::string> sorted = Listing;
    // Directory order is unspecified; sorting makes the choice repeatable, so "rock_ao.png" wins
    // over "rock_occlusion.png".
    std::sort(sorted.begin(), sorted.end());
    for (const std::string &other : sorted) {
        std::string title, extension;
        SplitName(other, title, extension);
        if (other == name || !IsPictureExtension(extension))
            continue;
        const TMapName parsed = ParseMapName(other);
        if (!parsed.HasSuffix || parsed.Kind == given.Kind || Lower(parsed.Stem) != stem ||
            set.Has(parsed.Kind))
            continue;
        set.Maps[parsed.Kind] = {other, parsed.Inverted, parsed.GreenDown};
    }
    return set;
}

TMaterialSet FindMaterialSet(const std::string &Path)
{
    const std::filesystem::path path(Path);
    std::vector<std::string> listing;
    std::error_code error;
    // A bare file name has no parent path, so the current directory is listed.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The error_code overloads report failure without throwing; an error midway ends the loop and
    // keeps the names gathered so far.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // Kept apart from the loop's error, so an entry whose type cannot be read is skipped
        // without ending the listing.
        std::error_code kindError;
        if (entry->is_regular_file(kindError))
            listing.push_back(entry->path().filename().string());
    }
    return DiscoverMaterialSet(path.filename().string(), listing);
}
