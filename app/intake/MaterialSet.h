// Material sets: the maps of one material (albedo, normal, roughness, height, occlusion) found
// beside any one of them by their file names, as texturing tools save them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The kinds of map a material has, in the order of the Show Map keys 4 to 8.
enum TMapKind : uint8_t {
    mkAlbedo = 0,
    mkNormal = 1,
    mkRoughness = 2,
    mkHeight = 3,
    mkOcclusion = 4,
};
constexpr int MapKindCount = 5;

// "albedo", "normal", "roughness", "height", "occlusion".
const char *MapKindName(TMapKind Kind);

// What a file name says of the map it holds.
struct TMapName {
    // The name without extension and without the map suffix and its
    // separator; the whole name without extension when there is no suffix.
    std::string Stem;
    TMapKind Kind = mkAlbedo;
    // The name ends in a map suffix (a file without one is an albedo alone).
    bool HasSuffix = false;
    // A gloss map: roughness read as 1 - value.
    bool Inverted = false;
    // A normal map named "normaldx": saved with green pointing down.
    bool GreenDown = false;
};

// Reads a file name (with or without folder): STEM SEPARATOR SUFFIX.EXT, the
// separator one of "_", "-", "." or a space, the suffix in any letter case.
// Of several suffixes that end the name the longest wins ("base_color"
// before "color").
TMapName ParseMapName(const std::string &FileName);

struct TMaterialMap {
    // The file's name as listed (no folder); empty when the set has no such map.
    std::string File;
    bool Inverted = false;
    bool GreenDown = false;
};

struct TMaterialSet {
    // The stem as the file given spells it.
    std::string Stem;
    std::array<TMaterialMap, MapKindCount> Maps;

    const TMaterialMap &Map(TMapKind Kind) const { return Maps[Kind]; }
    bool Has(TMapKind Kind) const { return !Maps[Kind].File.empty(); }
    // How many maps the set has.
    int Count() const;
};

// The set that the file `FileName` (a name from `Listing`, no folder)
// belongs to, among the names of its folder: every picture file whose stem
// equals the file's in any letter case and that ends in a map suffix. The
// file given always holds its own kind; of other files of one kind the first
// in byte order is taken. A file without a suffix is a set of one albedo.
// Names that are not picture files by their extension are left out.
TMaterialSet DiscoverMaterialSet(const std::string &FileName, const std::vector<std::string> &Listing);

// The same for a file on disk: its folder listed. A folder that cannot be
// listed gives the set of the file alone.
TMaterialSet FindMaterialSet(const std::string &Path);
