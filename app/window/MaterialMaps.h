// The material the window shows: the set of maps found beside the file opened, each map but the
// albedo loaded, watched and reloaded through a picture feed of its own.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/intake/FileSource.h"
#include "app/intake/MaterialSet.h"
#include "app/intake/PictureFeed.h"
#include "app/preview/MaterialLighting.h"
#include "app/window/WindowTitle.h"
#include "platform/FileWatcher.h"
#include "image/SeamScore.h"
#include "texture/Texture.h"

// The maps of the material shown beside the albedo. The albedo goes through
// the window's own feed and file source (with its versions and its boxes);
// each other map has a feed, a texture and a file source of its own, so that
// each is watched and reloads by itself, and a map that cannot be used is
// named in the title rather than in a box. Make, use and destroy it on the
// user-interface thread.
class CMaterialMaps {
public:
    // MakeCurrent makes the window's context current; Albedo is the window's
    // file source; Changed runs after every map's outcome, to redraw and
    // retitle.
    CMaterialMaps(std::function<bool()> MakeCurrent, TFileSource &Albedo, std::function<void()> Changed);
    CMaterialMaps(const CMaterialMaps &) = delete;
    CMaterialMaps &operator=(const CMaterialMaps &) = delete;

    // Opens the set that the file belongs to: its albedo through the window's
    // file source, the other maps here. False when it is a set of one albedo
    // (opened through the window's file source alone).
    bool Open(const std::string &Path);
    // Another picture took the albedo's place (a paste, a drop): the maps
    // are dropped.
    void Forget();
    // The albedo's outcome, heard from the window's feed: its scores.
    void AlbedoShown(bool FromFile, bool HasSeams, const TSeamScore &Seams);
    // The window's file source could not show the albedo: true when it is a
    // map of the set shown, which then goes on without it (a flat grey in its
    // place until a good save) and names it in the title rather than a box.
    bool AlbedoRefused(const TPictureOutcome &Outcome);

    // Whether a set of more than one map is shown, and its parts.
    bool Active() const { return Set.Count() > 1 || (Set.Count() == 1 && !Set.Has(mkAlbedo)); }
    const TMaterialSet &GetSet() const { return Set; }
    // The map's texture; released (id 0) when missing or not loaded.
    const CTexture &Map(TMapKind Kind) const { return Slots[Kind].Texture; }
    bool Loaded(TMapKind Kind) const;
    // The set has a map that shapes the surface: a normal or height map.
    bool Shaped() const { return Set.Has(mkNormal) || Set.Has(mkHeight); }
    // The maps for the lighting, with NoAlbedo when the set has none.
    TMaterialTextures Textures() const;
    // The map with the worst seam score (largest of x and y) among those
    // loaded with scores; mkAlbedo when none.
    TMapKind WorstSeamMap() const;
    bool HasSeams(TMapKind Kind) const { return Slots[Kind].HasSeams; }
    const TSeamScore &Seams(TMapKind Kind) const { return Slots[Kind].Seams; }

    // Puts the set's name, its maps, the worst seam score and the maps left
    // out into the title (nothing when no set is active).
    void Describe(TWindowTitle &Title) const;

    // Deletes the textures, in the window's context (current).
    void Release();

private:
    struct TSlot {
        CTexture Texture;
        std::unique_ptr<CPictureFeed> Feed;
        std::unique_ptr<TFileSource> File;
        // The map's file, absolute; watched here while it has never shown
        // (the file source follows a file only once it shows), so that a
        // map left out comes in at its next good save.
        std::string Path;
        std::unique_ptr<TFileWatcher> Waiting;
        bool HasSeams = false;
        TSeamScore Seams;
        // Why the map is not shown ("Bitmap size is not power of two"), or
        // why its latest save is not ("not reloaded: ...").
        std::string Problem;
    };
    void Heard(TMapKind Kind, const TPictureOutcome &Outcome);

    std::function<bool()> MakeCurrent;
    TFileSource &Albedo;
    std::function<void()> Changed;
    TMaterialSet Set;
    std::array<TSlot, MapKindCount> Slots;
    // The set's albedo has never shown.
    bool AlbedoMissing = false;
};
