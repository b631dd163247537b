// The picture feed: the one way a picture reaches the window's texture, from
// any source, with one outcome per request (shown with its scores, or refused).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/intake/ImageIntake.h"
#include "app/intake/PictureProblem.h"
#include "app/intake/PictureUpload.h"
#include "image/SeamScore.h"

class CPreviousVersion;
class CTexture;

// One picture wanted, as a source describes it.
struct TPictureRequest {
    // Who asks: sources recognise their own outcomes by it.
    const void *Source = nullptr;
    // Whose words a refusal takes ("... in the clipboard", "... in the file").
    TPictureOrigin Origin = poClipboard;
    // Shown in the title while the picture is under way: "pasting 4096 x 4096...".
    const char *Verb = "pasting";
    // The file the picture comes from, absolute; empty for the clipboard and
    // dropped data.
    std::string Path;
    // Where a refusal is said: empty for a message box; otherwise the title,
    // after this ("not reloaded: "), so that work saved every minute in an
    // editor is never interrupted by a box.
    std::string TitleNote;
    // Runs on the intake's worker: the picture's bytes or bitmap.
    std::function<TIntakeSource(const std::atomic<bool> &Cancel)> Fetch;
};

// How a request ended.
struct TPictureOutcome {
    const void *Source = nullptr;
    std::string Path;
    std::string TitleNote;
    bool Shown = false;
    // Shown: the picture's size and its seam scores, measured as it was decoded.
    int Width = 0;
    int Height = 0;
    bool HasSeams = false;
    TSeamScore Seams;
    // Shown from a GPU texture file: how it stores its texels ("BC7",
    // "BC1 + file mipmaps"); empty for other pictures.
    std::string StoredFormat;
    // Refused: what the user is told, worded for the request's origin.
    std::string Problem;
    // Shown in place of another picture (not the placeholder): that one's
    // scores, whether or not its texture was kept as the previous version.
    bool Replaced = false;
    bool PreviousHasSeams = false;
    TSeamScore PreviousSeams;
    // Shown: why the replaced picture was not kept ("too large"), or empty.
    std::string PreviousNotKept;
};

// Takes requests from the sources (paste, drop, open, reload, the followed
// clipboard) to the texture: decoding on the intake's worker, the paste's
// rules with GL's largest texture size, the bands uploaded between frames
// into a texture of their own that replaces Target only once complete, and
// the busy signs (cursor, a busy text for the title) while work is under
// way. The newest request supersedes one under way, whose outcome is never
// reported. Listeners hear every other request's outcome once, on the
// user-interface thread; a request refused before any work (no GL context)
// reports at once. Make, use and destroy it on the user-interface thread.
class CPictureFeed {
public:
    using TListener = std::function<void(const TPictureOutcome &Outcome)>;

    // MakeCurrent makes the context that owns Target current (false when it
    // cannot); every GL step of the feed runs after it. With Previous, a
    // picture that replaces another hands the replaced one to it.
    CPictureFeed(std::function<bool()> MakeCurrent, CTexture &Target, CPreviousVersion *Previous = nullptr);
    CPictureFeed(const CPictureFeed &) = delete;
    CPictureFeed &operator=(const CPictureFeed &) = delete;

    // Whether the feed could take a picture now: its GL context can be made
    // current. Sources ask before they take anything from their origin.
    bool Ready() { return MakeCurrent(); }

    void Request(TPictureRequest Request);
    // Reports a refusal at once, for what a source knows before any work
    // (the clipboard cannot be reached, it offers no picture).
    void Refuse(const TPictureRequest &Request, TIntakeStatus Status);

    // Listeners are told in the order they were added.
    void Listen(TListener Listener) { Listeners.push_back(std::move(Listener)); }
    // Runs whenever Busy() or BusyText() change.
    void SetOnBusyChanged(std::function<void()> Value) { OnBusyChanged = std::move(Value); }

    // Whether a request is under way.
    bool Busy() const { return Intake.Busy(); }
    // "pasting 4096 x 4096..." while a request is under way (without the
    // size until it is known); empty otherwise.
    const std::string &BusyText() const { return FBusyText; }

    // Drops what is under way, with no outcome, and gives back the texture
    // being built (the owning context must still exist).
    void Stop();

private:
    void Finished(const TPictureRequest &Request, TIntakeResult &Result);
    // Shows the finished picture in Target; see the hand-over in the source.
    bool ShowInPlaceOfShown(TIntakeResult &Result, TPictureOutcome &Outcome);
    void SetBusy(const char *Verb, int Width = 0, int Height = 0);
    void Report(const TPictureOutcome &Outcome);

    std::function<bool()> MakeCurrent;
    CTexture &Target;
    CPreviousVersion *Previous;
    // Whether Target holds a picture of the feed's (not the placeholder),
    // and the scores it came with.
    bool TargetIsPicture = false;
    bool TargetHasSeams = false;
    TSeamScore TargetSeams;
    CPictureUpload Upload;
    std::vector<TListener> Listeners;
    std::function<void()> OnBusyChanged;
    std::string FBusyText;
    // Last, so that it goes first: its worker stops before the rest goes.
    CImageIntake Intake;
};
