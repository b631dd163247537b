// Finding a material's maps from one of its files: names, separators, letter case, missing maps
// and stray files in the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/intake/MaterialSet.h"

namespace {

// One file name and what ParseMapName must make of it; a row with no recognised suffix expects the
// whole title as stem and mkAlbedo as kind.
struct TNameCase {
    const char *Name;
    const char *Stem;
    TMapKind Kind;
    bool HasSuffix;
    // Set for gloss names: they count as roughness maps, but their values run the opposite way.
    bool Inverted;
    bool GreenDown;
};

TEST(MaterialSet, ReadsMapNames)
{
    // Suffixes match in any letter case after an underscore, hyphen, space or dot, and folder and
    // extension are dropped. "bricks_base_color.png" must give "bricks", so cutting at the last
    // separator is not enough: that would leave "bricks_base". A map word counts only with a
    // separator and a stem before it, hence "bricksnormal" and "normal" stay whole.
    const TNameCase cases[] = {
        {"bricks_albedo.png", "bricks", mkAlbedo, true, false, false},
        {"bricks-BaseColor.jpg", "bricks", mkAlbedo, true, false, false},
        {"bricks_base_color.png", "bricks", mkAlbedo, true, false, false},
        {"old bricks diffuse.tga", "old bricks", mkAlbedo, true, false, false},
        {"bricks.col.png", "bricks", mkAlbedo, true, false, false},
        {"bricks_Normal.PNG", "bricks", mkNormal, true, false, false},
        {"bricks_nrm.png", "bricks", mkNormal, true, false, false},
        {"bricks_nor.png", "bricks", mkNormal, true, false, false},
        {"bricks_normalGL.png", "bricks", mkNormal, true, false, false},
        {"bricks_NormalDX.png", "bricks", mkNormal, true, false, true},
        {"bricks_n.png", "bricks", mkNormal, true, false, false},
        {"bricks-rough.png", "bricks", mkRoughness, true, false, false},
        {"bricks_rgh.png", "bricks", mkRoughness, true, false, false},
        {"bricks_gloss.png", "bricks", mkRoughness, true, true, false},
        {"bricks_Glossiness.png", "bricks", mkRoughness, true, true, false},
        {"bricks_disp.png", "bricks", mkHeight, true, false, false},
        {"bricks displacement.png", "bricks", mkHeight, true, false, false},
        {"bricks.bump.png", "bricks", mkHeight, true, false, false},
        {"bricks_AO.png", "bricks", mkOcclusion, true, false, false},
        {"/tex/bricks_occlusion.png", "bricks", mkOcclusion, true, false, false},
        // No suffix: an albedo alone, named by its whole title.
        {"bricks.png", "bricks", mkAlbedo, false, false, false},
        {"brown.png", "brown", mkAlbedo, false, false, false},
        {"normal.png", "normal", mkAlbedo, false, false, false},
        {"bricksnormal.png", "bricksnormal", mkAlbedo, false, false, false},
        {"bricks_normals.png", "bricks_normals", mkAlbedo, false, false, false},
    };
    for (const TNameCase &c : cases) {
        // The checks below do not stop the loop, so the trace tells which row failed.
        SCOPED_TRACE(c.Name);
        const TMapName name = ParseMapName(c.Name);
        EXPECT_EQ(name.Stem, c.Stem);
        EXPECT_EQ(name.Kind, c.Kind);
        EXPECT_EQ(name.HasSuffix, c.HasSuffix);
        EXPECT_EQ(name.Inverted, c.Inverted);
        EXPECT_EQ(name.GreenDown, c.GreenDown);
    }
}

// A given file and a folder listing, with the file expected for each map kind. The given name need
// not be in the listing: "bricks.png" is missing from the full one.
struct TSetCase {
    const char *Title;
    const char *Given;
    std::vector<std::string> Listing;
    // Albedo, normal, roughness, height, occlusion; "" for missing.
    std::array<const char *, MapKindCount> Expected;
};

TEST(MaterialSet, FindsTheSetBesideAnyOfItsMaps)
{
    // Separators, letter case and extensions differ on purpose; the stem must still match, and
    // each file comes back spelled as listed.
    const std::vector<std::string> full = {"bricks_albedo.png", "bricks_normal.png", "Bricks-Roughness.png",
                                           "bricks.height.tga", "bricks ao.jpg"};
    // Among the strays, "bricks.png" would be an albedo by itself but must not join a suffixed
    // set. In the last row gloss beats rough although it is listed later, so "first" is not the
    // listing order; it is first by name.
    const TSetCase cases[] = {
        {"from the albedo", "bricks_albedo.png", full,
         {"bricks_albedo.png", "bricks_normal.png", "Bricks-Roughness.png", "bricks.height.tga", "bricks ao.jpg"}},
        {"from the occlusion", "bricks ao.jpg", full,
         {"bricks_albedo.png", "bricks_normal.png", "Bricks-Roughness.png", "bricks.height.tga", "bricks ao.jpg"}},
        {"missing maps", "bricks_normal.png", {"bricks_normal.png", "bricks_rough.png"},
         {"", "bricks_normal.png", "bricks_rough.png", "", ""}},
        {"stray files",
         "bricks_normal.png",
         {"bricks_normal.png", "bricks_albedo.txt", "bricks_ao.png.bak", "walls_albedo.png", "bricks.png",
          "bricksy_albedo.png", "bricks_notes.png", "bricks_albedo.png"},
         {"bricks_albedo.png", "bricks_normal.png", "", "", ""}},
        {"no suffix is an albedo alone", "bricks.png", full, {"bricks.png", "", "", "", ""}},
        {"two files of one kind: the one given, else the first", "bricks_nrm.png",
         {"bricks_normal.png", "bricks_nrm.png", "bricks_rough.png", "bricks_gloss.png"},
         {"", "bricks_nrm.png", "bricks_gloss.png", "", ""}},
    };
    for (const TSetCase &c : cases) {
        SCOPED_TRACE(c.Title);
        const TMaterialSet set = DiscoverMaterialSet(c.Given, c.Listing);
        // The kind's number indexes Expected, so its entries must keep the order of TMapKind.
        for (int k = 0; k < MapKindCount; ++k)
            EXPECT_EQ(set.Map(TMapKind(k)).File, c.Expected[k]) << MapKindName(TMapKind(k));
    }
}

TEST(MaterialSet, CarriesGlossAndGreenDownAndListsTheFolder)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tessellon-material-set";
    std::filesystem::remove_all(folder);
    // Also creates the parent folder, so it must come before the files are written.
    std::filesystem::create_directories(folder / "stone_albedo.png"); // a folder, not a map
    for (const char *name : {"stone_normaldx.png", "stone_glossiness.png", "STONE_col.bmp"})
        std::ofstream(folder / name) << "x";
    // The given file has a full path, while the maps found are bare names. Each file holds just
    // "x", so the set is found without valid pictures.
    const TMaterialSet set = FindMaterialSet((folder / "stone_glossiness.png").string());
    EXPECT_EQ(set.Stem, "stone");
    EXPECT_EQ(set.Map(mkAlbedo).File, "STONE_col.bmp");
    EXPECT_TRUE(set.Map(mkNormal).GreenDown);
    EXPECT_TRUE(set.Map(mkRoughness).Inverted);
    EXPECT_EQ(set.Count(), 3);
    std::filesystem::remove_all(folder);
}

} // namespace
