// The material's maps beside the albedo: one feed and file source each, their outcomes kept as
// scores and problems, and the title's pieces made from them.
#include "app/window/MaterialMaps.h"

#include <algorithm>
#include <filesystem>

// The callbacks set here capture this object and references into Slots, which holds as long as the
// object stays where it was built; copying is deleted for the same reason. The albedo's slot gets
// a watcher but no feed or file source, so code that walks all slots must test those two for null.
CMaterialMaps::CMaterialMaps(std::function<bool()> makeCurrent, TFileSource &albedo, std::function<void()> changed)
    : MakeCurrent(std::move(makeCurrent)), Albedo(albedo), Changed(std::move(changed))
{
    // The albedo's file source follows its file only once it shows.
    Slots[mkAlbedo].Waiting = std::make_unique<TFileWatcher>();
    Slots[mkAlbedo].Waiting->SetOnChange([this] {
        // A save retries the albedo only after its first open was refused and while the window's
        // file source holds no path. Once that source has a file, this watcher must not open it a
        // second time.
        if (AlbedoMissing && !Slots[mkAlbedo].Path.empty() && Albedo.Path().empty())
            Albedo.Open(Slots[mkAlbedo].Path);
    });
    for (int k = mkNormal; k < MapKindCount; ++k) {
        TSlot &slot = Slots[size_t(k)];
        // Normals, roughness, heights and occlusion are numbers: kept and
        // filtered as values, never as sRGB colour.
        slot.Texture.SetHoldsValues(true);
        slot.Feed = std::make_unique<CPictureFeed>(MakeCurrent, slot.Texture);
        slot.File = std::make_unique<TFileSource>(*slot.Feed);
        slot.Feed->Listen([this, k](const TPictureOutcome &outcome) { Heard(TMapKind(k), outcome); });
        slot.Waiting = std::make_unique<TFileWatcher>();
        slot.Waiting->SetOnChange([&slot] {
            // The same retry for a map that has never shown. A save that comes while the feed is
            // still busy starts no second load.
            if (slot.File->Path().empty() && !slot.Path.empty() && !slot.Feed->Busy())
                slot.File->Open(slot.Path);
        });
    }
}

bool CMaterialMaps::Open(const std::string &Path)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(Path, error);
    if (error)
        path = Path;
    // The old set goes first, while Active() still describes it, so its maps are dropped and
    // Changed runs before the new set is looked up.
    Forget();
    Set = FindMaterialSet(path.string());
    // A lone albedo counts as inactive, a lone normal map as active. The set is emptied again so
    // that Textures and Describe treat the picture as an ordinary one.
    if (!Active()) {
        Set = TMaterialSet{};
        Albedo.Open(Path);
        return false;
    }
    const std::filesystem::path folder = path.parent_path();
    // Without an albedo the window's own picture is no part of the set.
    if (Set.Has(mkAlbedo)) {
        Slots[mkAlbedo].Path = (folder / Set.Map(mkAlbedo).File).string();
        Slots[mkAlbedo].Waiting->Watch(Slots[mkAlbedo].Path);
        Albedo.Open(Slots[mkAlbedo].Path);
    } else
        Albedo.Forget();
    for (int k = mkNormal; k < MapKindCount; ++k)
        if (Set.Has(TMapKind(k))) {
            TSlot &slot = Slots[size_t(k)];
            slot.Path = (folder / Set.Map(TMapKind(k)).File).string();
            slot.Waiting->Watch(slot.Path);
            slot.File->Open(slot.Path);
        }
    // The title and frame take up the set now, without waiting for its maps; each outcome calls
    // Changed again through Heard.
    if (Changed)
        Changed();
    return true;
}

void CMaterialMaps::Forget()
{
    // Read before Set is cleared, since Active() is worked out from Set and would be false
    // afterwards.
    const bool wasActive = Active();
    Set = TMaterialSet{};
    AlbedoMissing = false;
    for (TSlot &slot : Slots) {
        slot.HasSeams = false;
        slot.Seams = TSeamScore{};
        slot.Problem.clear();
        slot.Path.clear();
        if (slot.Waiting)
            slot.Waiting->Watch(std::string());
        if (slot.File)
            slot.File->Forget();
        // The feed is stopped before its texture is released, because the feed was built on a
        // reference to that texture.
        if (slot.Feed)
            slot.Feed->Stop();
        // Deleting a GL texture needs its context current; a slot with id 0 skips the switch.
        if (slot.Texture.GetId() != 0 && MakeCurrent())
            slot.Texture.Release();
    }
    if (wasActive && Changed)
        Changed();
}

// A picture that is not from a file ends the material. One from a file stores its scores without
// calling Changed, so the caller has to refresh the title itself.
void CMaterialMaps::AlbedoShown(bool FromFile, bool HasSeams, const TSeamScore &Seams)
{
    if (!FromFile) {
        Forget();
        return;
    }
    AlbedoMissing = false;
    Slots[mkAlbedo].Waiting->Watch(std::string());
    Slots[mkAlbedo].Problem.clear();
    Slots[mkAlbedo].HasSeams = HasSeams;
    Slots[mkAlbedo].Seams = HasSeams ? Seams : TSeamScore{};
}

bool CMaterialMaps::AlbedoRefused(const TPictureOutcome &Outcome)
{
    if (!Active() || !Set.Has(mkAlbedo))
        return false;
    // A first open that fails leaves the albedo out; a failed reload keeps
    // the one shown.
    if (Outcome.TitleNote.empty())
        AlbedoMissing = true;
    // An empty TitleNote marks a first open: the problem "Bitmap size is not power of two" becomes
    // "not shown: Bitmap size is not power of two". A reload's note is put in front instead.
    Slots[mkAlbedo].Problem =
        (Outcome.TitleNote.empty() ? std::string("not shown: ") : Outcome.TitleNote) + Outcome.Problem;
    if (Changed)
        Changed();
    return true;
}

bool CMaterialMaps::Loaded(TMapKind Kind) const
{
    // The albedo's texture belongs to the window and its slot's own stays at id 0, so it is judged
    // by the set and the flag. It therefore counts as loaded from the moment the set is opened
    // until it is refused.
    return Kind == mkAlbedo ? Set.Has(mkAlbedo) && !AlbedoMissing : Slots[Kind].Texture.GetId() != 0;
}

TMaterialTextures CMaterialMaps::Textures() const
{
    TMaterialTextures maps;
    if (!Active())
        return maps;
    maps.NormalId = Slots[mkNormal].Texture.GetId();
    maps.RoughnessId = Slots[mkRoughness].Texture.GetId();
    maps.HeightId = Slots[mkHeight].Texture.GetId();
    maps.OcclusionId = Slots[mkOcclusion].Texture.GetId();
    maps.HeightWidth = Slots[mkHeight].Texture.GetWidth();
    maps.HeightHeight = Slots[mkHeight].Texture.GetHeight();
    maps.GlossInverted = Set.Map(mkRoughness).Inverted;
    maps.NoAlbedo = !Loaded(mkAlbedo);
    // The revisions tell a reloaded map from the one before it even when its texture id is
    // unchanged.
    maps.NormalRevision = Slots[mkNormal].Texture.GetRevision();
    maps.RoughnessRevision = Slots[mkRoughness].Texture.GetRevision();
    maps.HeightRevision = Slots[mkHeight].Texture.GetRevision();
    maps.OcclusionRevision = Slots[mkOcclusion].Texture.GetRevision();
    return maps;
}

TMapKind CMaterialMaps::WorstSeamMap() const
{
    TMapKind worst = mkAlbedo;
    // Starting below zero lets a perfect score of 0 still be chosen. With albedo 1.2 across and
    // 0.8 down, and normal 0.9 and 1.5, the larger values 1.2 and 1.5 are compared and normal
    // wins; a tie keeps the earlier kind.
    double score = -1.0;
    for (int k = 0; k < MapKindCount; ++k) {
        const TSlot &slot = Slots[size_t(k)];
        if (!slot.HasSeams || !Loaded(TMapKind(k)))
            continue;
        const double own = std::max(double(slot.Seams.X), double(slot.Seams.Y));
        if (own > score) {
            score = own;
            worst = TMapKind(k);
        }
    }
    return worst;
}

// A refusal leaves the texture, scores and waiting watcher as they were, so a map whose reload
// failed keeps the scores of the picture it still shows.
void CMaterialMaps::Heard(TMapKind Kind, const TPictureOutcome &Outcome)
{
    TSlot &slot = Slots[Kind];
    if (Outcome.Shown) {
        // Followed by its file source from now on.
        slot.Waiting->Watch(std::string());
        slot.Problem.clear();
        slot.HasSeams = Outcome.HasSeams;
        slot.Seams = Outcome.HasSeams ? Outcome.Seams : TSeamScore{};
    } else {
        // A map is never worth a box: the others show, the title says why
        // this one does not.
        slot.Problem = (Outcome.TitleNote.empty() ? std::string("not shown: ") : Outcome.TitleNote) + Outcome.Problem;
    }
    if (Changed)
        Changed();
}

void CMaterialMaps::Describe(TWindowTitle &Title) const
{
    Title.SetName.clear();
    Title.MapNote.clear();
    Title.MapScores.clear();
    if (!Active())
        return;
    std::string names;
    for (int k = 0; k < MapKindCount; ++k) {
        const TMapKind kind = TMapKind(k);
        if (!Set.Has(kind))
            continue;
        const TSlot &slot = Slots[size_t(k)];
        // A map whose reload failed appears both here and among the names below, since its earlier
        // picture is still loaded.
        if (!slot.Problem.empty())
            Title.MapNote.append(Title.MapNote.empty() ? "" : " - ").append(MapKindName(kind)).append(" ")
                .append(slot.Problem);
        if (!Loaded(kind))
            continue;
        names.append(names.empty() ? "" : ", ").append(MapKindName(kind));
        if (slot.HasSeams)
            Title.MapScores.append(Title.MapScores.empty() ? "" : "\r\n").append(MapKindName(kind))
                .append(": across ").append(FormatSeamScore(slot.Seams.X, 1)).append(", down ")
                .append(FormatSeamScore(slot.Seams.Y, 1));
    }
    Title.SetName = Set.Stem + " (" + names + ")";
    // Without an albedo the size said is the first map's.
    if (!Loaded(mkAlbedo))
        for (int k = mkNormal; k < MapKindCount; ++k)
            if (Slots[size_t(k)].Texture.GetId() != 0) {
                Title.Width = int(Slots[size_t(k)].Texture.GetWidth());
                Title.Height = int(Slots[size_t(k)].Texture.GetHeight());
                break;
            }
    const TMapKind worst = WorstSeamMap();
    const TSlot &slot = Slots[worst];
    // WorstSeamMap also answers mkAlbedo when no map has scores, so the slot is checked again
    // before its numbers are used.
    Title.HasSeamScore = slot.HasSeams && Loaded(worst);
    Title.SeamX = Title.HasSeamScore ? float(slot.Seams.X) : 0.0f;
    Title.SeamY = Title.HasSeamScore ? float(slot.Seams.Y) : 0.0f;
}

// Unlike Forget, this neither makes the context current nor clears the set, paths or scores, and
// it does not call Changed.
void CMaterialMaps::Release()
{
    for (TSlot &slot : Slots) {
        if (slot.Feed)
            slot.Feed->Stop();
        slot.Texture.Release();
    }
}
