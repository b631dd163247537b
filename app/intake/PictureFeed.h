// The picture feed: the one way a picture reaches the window's texture, from
// any source, with one outcome per request (shown with its scores, or refused).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/intake/BandGate.h"
#include "app/intake/ImageIntake.h"
#include "app/intake/PictureProblem.h"
#include "app/intake/PictureUpload.h"
#include "app/intake/UploadWorker.h"
#include "image/SeamScore.h"

class CPreviousVersion;
class CTexture;
class TTimer;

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
// rules with GL's largest texture size, the bands uploaded into a texture of
// their own that replaces Target only once complete, and the busy signs
// (cursor, a busy text for the title) while work is under way. The bands go
// to an upload worker with a GL context of its own (CUploadWorker), and the
// window takes the texture by name once the worker's fence has passed, so
// that no GL call that can take long runs on the window's thread; the
// textures given up are deleted there too. Where no such worker can be
// made, the bands are uploaded between frames on the window's thread. While
// a picture is built the memory holds the texture shown, the new one and a
// band; when the system cannot give that, the texture shown is dropped
// first (the outcome's PreviousNotKept says so). The newest request supersedes one under way, whose outcome is never
// reported. Listeners hear every other request's outcome once, on the
// user-interface thread; a request refused before any work (no GL context)
// reports at once. A request made before the window has made its context
// (a file named at start) starts its fetch and decode before it makes the
// context, so that the two go side by side; its bands wait at a gate until
// the upload worker runs, and GL's largest size is checked once the
// picture's size is known (a picture too large is refused in the same
// words as ever). Make, use and destroy it on the user-interface thread.
class CPictureFeed {
public:
    using TListener = std::function<void(const TPictureOutcome &Outcome)>;

    // MakeCurrent makes the context that owns Target current (false when it
    // cannot); every GL step of the feed runs after it. With Previous, a
    // picture that replaces another hands the replaced one to it.
    CPictureFeed(std::function<bool()> MakeCurrent, CTexture &Target, CPreviousVersion *Previous = nullptr);
    ~CPictureFeed();
    CPictureFeed(const CPictureFeed &) = delete;
    CPictureFeed &operator=(const CPictureFeed &) = delete;

    // Whether the feed could take a picture now: its GL context can be made
    // current. Sources ask before they take anything from their origin.
    bool Ready() { return MakeCurrent(); }
    // Whether the context MakeCurrent makes current has been made yet (by a
    // paint or by MakeCurrent). Unset, it counts as made: every request
    // makes the context before anything else.
    void SetContextMade(std::function<bool()> Made) { ContextMade = std::move(Made); }

    void Request(TPictureRequest Request);
    // Reports a refusal at once, for what a source knows before any work
    // (the clipboard cannot be reached, it offers no picture).
    void Refuse(const TPictureRequest &Request, TIntakeStatus Status);

    // Listeners are told in the order they were added.
    void Listen(TListener Listener) { Listeners.push_back(std::move(Listener)); }
    // Runs whenever Busy() or BusyText() change.
    void SetOnBusyChanged(std::function<void()> Value) { OnBusyChanged = std::move(Value); }
    // Runs as a request passes each stage on its way to the texture, for
    // measurements: "sized" (its size known and room made), "decoded"
    // (every band decoded and sent), "handed" (the worker's texture handed
    // to the window, its fence not yet passed); then the outcome.
    void SetOnStage(std::function<void(const char *Stage)> Value) { OnStage = std::move(Value); }

    // Whether a request is under way (its texture waiting for the upload
    // worker's fence included).
    bool Busy() const { return Intake.Busy() || Pending.Have; }
    // "pasting 4096 x 4096..." while a request is under way (without the
    // size until it is known); empty otherwise.
    const std::string &BusyText() const { return FBusyText; }

    // Drops what is under way, with no outcome, and gives back the texture
    // being built (the owning context must still exist); the upload worker
    // ends, after deleting what it holds.
    void Stop();

    // Whether pictures are uploaded by the worker (known from the first
    // request on); when not, why (also said on the standard error once).
    bool UploadsOffThread() const { return Worker.Running(); }
    const std::string &WorkerProblem() const { return Worker.Error(); }
    // Bands of a picture decoded before the context was made, waiting for
    // it (for tests).
    size_t BandsWaitingForContext() const { return Gate.Waiting(); }
    // The system's free memory as the memory rule reads it (for tests).
    void SetFreeMemory(std::function<uint64_t()> Value) { FreeMemory = std::move(Value); }
    // False: every feed made afterwards uploads on the window's thread, as
    // where no worker context can be made (for tests and measurements).
    static bool UploadWorkerAllowed;

private:
    // Makes the context current and, the first time, starts the upload
    // worker with it and opens the gate; false when there is no context.
    bool Connect();
    bool Early() const { return ContextMade && !ContextMade(); }
    // Ends a request made before the context (Early) that cannot go on:
    // what it decoded goes, and it is refused as one made with the context.
    void RefuseEarly(const TPictureRequest &Request, TIntakeStatus Status, int Width = 0, int Height = 0,
                     int Limit = 0);
    void Finished(const TPictureRequest &Request, TIntakeResult &Result, uint64_t Job);
    // Tells what became of a finished request, shown or not.
    void Conclude(const TPictureRequest &Request, TIntakeResult &Result, TPictureOutcome &Outcome);
    // Shows the finished picture in Target (Show puts it there); see the
    // hand-over in the source.
    bool ShowInPlaceOfShown(TIntakeResult &Result, TPictureOutcome &Outcome, const std::function<bool()> &Show);
    // The worker's texture for the pending request has arrived; it shows once
    // its fence has passed, looked at every tick without waiting.
    void Arrived(TUploadedTexture &Uploaded);
    void Tick();
    // The pending request's texture is not to be shown: given back.
    void DropPending();
    // Deletes Texture's GL texture, on the worker when it runs.
    void Dispose(CTexture &Texture);
    void Dispose(TUploadedTexture &Uploaded);
    // Before a Width x Height picture is built: the texture shown goes first
    // when the system cannot hold both.
    void MakeRoomFor(int Width, int Height);
    void SetBusy(const char *Verb, int Width = 0, int Height = 0);
    void Report(const TPictureOutcome &Outcome);

    std::function<bool()> MakeCurrent;
    std::function<bool()> ContextMade;
    CTexture &Target;
    CPreviousVersion *Previous;
    // Whether Target holds a picture of the feed's (not the placeholder),
    // and the scores it came with.
    bool TargetIsPicture = false;
    bool TargetHasSeams = false;
    TSeamScore TargetSeams;
    CPictureUpload Upload;
    CUploadWorker Worker;
    bool WorkerTried = false;
    // The number of the latest request.
    uint64_t Job = 0;
    // A request whose bands are all with the worker: its texture has not
    // shown yet.
    struct TPending {
        bool Have = false;
        uint64_t Job = 0;
        TPictureRequest Request;
        TIntakeResult Result;
        bool Arrived = false;
        TUploadedTexture Uploaded;
    } Pending;
    TTimer *FenceTimer = nullptr;
    std::function<uint64_t()> FreeMemory;
    // Why the texture shown was dropped before the new one was built, or
    // empty.
    std::string DroppedShown;
    std::vector<TListener> Listeners;
    std::function<void()> OnBusyChanged;
    std::function<void(const char *Stage)> OnStage;
    std::string FBusyText;
    // Before the intake, which sends through it from its worker.
    CBandGate Gate;
    // Last, so that it goes first: its worker stops before the rest goes.
    CImageIntake Intake;
};
