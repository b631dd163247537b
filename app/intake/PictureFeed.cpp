// The picture feed: requests to the intake's worker, bands to the upload worker (or between frames
// where there is none), the swap into the window's texture and one outcome each.
#include "app/intake/PictureFeed.h"

#include <GL/gl.h>
#include <cstdio>
#include <limits>

#include "image/StoredBlocks.h"
#include "platform/BusyCursor.h"
#include "platform/FreeMemory.h"
#include "texture/PreviousVersion.h"
#include "texture/Texture.h"
#include "toolkit/Timer.h"

bool CPictureFeed::UploadWorkerAllowed = true;

namespace {

// What a band and the allocator's slack may add while a picture is built.
constexpr uint64_t BandAllowance = 64ull << 20;

} // namespace

CPictureFeed::CPictureFeed(std::function<bool()> makeCurrent, CTexture &target, CPreviousVersion *previous)
    : MakeCurrent(std::move(makeCurrent)), Target(target), Previous(previous), FreeMemory(AvailableMemoryBytes)
{
    FenceTimer = new TTimer(nullptr);
    FenceTimer->SetEnabled(false);
    FenceTimer->SetInterval(8);
    FenceTimer->SetOnTimer([this](TObject *) { Tick(); });
    if (Previous)
        Previous->SetDispose([this](uint32_t id) { return Worker.Running() && Worker.Release(id); });
    Worker.SetUnuploaded([this](TIntakeBand &band) {
        if (MakeCurrent())
            Upload.PutBand(band);
    });
}

CPictureFeed::~CPictureFeed()
{
    // Nothing of the intake's may wait at the gate once the intake stops.
    Gate.Shut();
    if (Previous)
        Previous->SetDispose(nullptr);
    delete FenceTimer;
}

bool CPictureFeed::Connect()
{
    if (!MakeCurrent())
        return false;
    if (WorkerTried)
        return true;
    WorkerTried = true;
    if (!UploadWorkerAllowed)
        std::fprintf(stderr, "tessellon: pictures are uploaded on the window's thread (asked for)\n");
    else if (!Worker.Start())
        std::fprintf(stderr, "tessellon: pictures are uploaded on the window's thread: %s\n",
                     Worker.Error().c_str());
    if (Worker.Running()) {
        // The newest picture's bands that waited at the gate are its own
        // to the worker.
        Worker.Begin(Job);
        Gate.Open([this](uint64_t job, std::shared_ptr<TIntakeBand> band,
                         std::function<void()> taken) { return Worker.PutBand(job, std::move(band), std::move(taken)); },
                  [this](uint64_t job, std::shared_ptr<const TStoredBlocks> blocks, TPixelFormat format, bool srgb) {
                      return Worker.PutBlocks(job, std::move(blocks), format, srgb);
                  });
    }
    return true;
}

void CPictureFeed::Request(TPictureRequest Request)
{
    // Making the window's context takes a driver a good tenth of a second
    // the first time. A request that comes before it is made (a file named
    // at start) starts its fetch and decode first, on the intake's worker,
    // and makes the context meanwhile; its bands wait at the gate for the
    // upload worker. Any other request makes the context first, as a paint
    // would, so that one that cannot have it costs nothing.
    const bool early = Early() && !WorkerTried;
    if (!early && !Connect()) {
        Refuse(Request, isNoContext);
        return;
    }
    // A picture waiting for its fence is superseded like one being decoded.
    DropPending();
    // Read once the context is there; until then the intake lets any size
    // through and the size is checked here when it is known.
    auto limit = std::make_shared<GLint>(std::numeric_limits<GLint>::max());
    if (!early)
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, limit.get());

    const uint64_t job = ++Job;
    TIntakeRequest intake;
    // Kept whole, its fetch too, so that the feed can refuse it or make it
    // again itself.
    TPictureRequest told;
    if (early)
        told = Request;
    intake.Fetch = std::move(Request.Fetch);
    intake.MaxTextureSize = *limit;
    intake.Values = Target.GetHoldsValues();
    const char *verb = Request.Verb;
    intake.Sized = [this, verb, early, limit, told](int width, int height) {
        if (early && (width > *limit || height > *limit)) {
            RefuseEarly(told, isTooLarge, width, height, *limit);
            return;
        }
        if (MakeCurrent()) {
            // A large previous version gives way to the new picture when
            // memory is short, and then the one shown.
            MakeRoomFor(width, height);
            if (!Worker.Running())
                Upload.Begin(width, height, !Target.GetHoldsValues());
        }
        SetBusy(verb, width, height);
        if (OnStage)
            OnStage("sized");
    };
    if (early || Worker.Running()) {
        if (!early)
            Worker.Begin(job);
        // On the intake's worker: the bands go straight to the upload
        // worker, which takes them as fast as it uploads them (through the
        // gate, which holds them while there is no worker yet).
        intake.SendBand = [this, job](std::shared_ptr<TIntakeBand> band, std::function<void()> taken) {
            return Gate.Send(job, std::move(band), std::move(taken));
        };
        // A GPU file drawn as stored goes to the worker as its blocks, never
        // as bands that its blocks would then replace.
        intake.SendBlocks = [this, job](std::shared_ptr<const TStoredBlocks> blocks, TPixelFormat format, bool srgb) {
            return Gate.SendBlocks(job, std::move(blocks), format, srgb);
        };
    } else {
        intake.Band = [this](TIntakeBand &band) {
            if (MakeCurrent())
                Upload.PutBand(band);
        };
    }
    intake.Done = [this, request = std::move(Request), job](TIntakeResult &result) { Finished(request, result, job); };
    DroppedShown.clear();
    SetBusy(verb);
    Intake.Start(std::move(intake));
    if (!early)
        return;
    // The picture is on its way: now the context, and the worker with it.
    if (!Connect()) {
        RefuseEarly(told, isNoContext);
        return;
    }
    if (!Worker.Running()) {
        // Nothing takes the bands off the window's thread: the picture
        // starts over as a request made with the context, whose bands are
        // uploaded between frames.
        Intake.Cancel();
        Gate.Drop();
        this->Request(std::move(told));
        return;
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, limit.get());
}

void CPictureFeed::RefuseEarly(const TPictureRequest &Request, TIntakeStatus Status, int Width, int Height,
                               int Limit)
{
    // What was decoded meanwhile goes, and the words are those of a request
    // refused from the start.
    Intake.Cancel();
    Gate.Drop();
    if (Worker.Running())
        Worker.Begin(++Job);
    TIntakeResult refused = IntakeEnded(Status, Width, Height, Limit);
    TPictureOutcome outcome;
    Conclude(Request, refused, outcome);
}

void CPictureFeed::Refuse(const TPictureRequest &Request, TIntakeStatus Status)
{
    TIntakeResult result;
    result.Status = Status;
    TPictureOutcome outcome;
    outcome.Source = Request.Source;
    outcome.Path = Request.Path;
    outcome.TitleNote = Request.TitleNote;
    outcome.Problem = PictureProblem(result, Request.Origin);
    Report(outcome);
}

void CPictureFeed::MakeRoomFor(int Width, int Height)
{
    const uint64_t needed = MipmappedTextureBytes(uint32_t(Width), uint32_t(Height)) + BandAllowance;
    uint64_t freed = 0;
    if (Previous) {
        const CTexture &held = Previous->GetTexture();
        const uint64_t heldBytes = held.GetId() ? MipmappedTextureBytes(held.GetWidth(), held.GetHeight()) : 0;
        Previous->MakeRoomFor(uint32_t(Width), uint32_t(Height));
        // Given back, though the worker may not have deleted it yet.
        if (!Previous->Held())
            freed = heldBytes;
    }
    if (!TargetIsPicture || Target.GetId() == 0 || FreeMemory() + freed >= needed)
        return;
    // Swapping to disk would stall the whole desktop: the picture shown
    // goes, and the title says why the window is empty meanwhile.
    Dispose(Target);
    DroppedShown = "dropped for memory";
}

void CPictureFeed::Finished(const TPictureRequest &Request, TIntakeResult &Result, uint64_t FinishedJob)
{
    if (OnStage)
        OnStage("decoded");
    if (Worker.Running() && Result.Status == isOk && Result.Banded) {
        // Every band is with the worker: the texture shows once it is
        // fenced there and the fence has passed.
        Pending.Have = true;
        Pending.Job = FinishedJob;
        Pending.Request = Request;
        Pending.Result = std::move(Result);
        Pending.Arrived = false;
        Worker.Finish(FinishedJob, [this](TUploadedTexture &uploaded) { Arrived(uploaded); });
        return;
    }
    TPictureOutcome outcome;
    if (Result.Status == isOk) {
        // A failed upload leaves the texture as it was, and counts as pixels
        // that cannot be read.
        outcome.Shown =
            MakeCurrent() && ShowInPlaceOfShown(Result, outcome, [&] { return Upload.Show(Result, Target); });
        if (!outcome.Shown)
            Result.Status = isUnreadable;
    }
    // What the worker began for a picture that did not arrive goes.
    if (Worker.Running())
        Worker.Begin(++Job);
    Conclude(Request, Result, outcome);
}

void CPictureFeed::Arrived(TUploadedTexture &Uploaded)
{
    if (!Pending.Have || Uploaded.Job != Pending.Job) {
        Dispose(Uploaded);
        return;
    }
    if (Uploaded.WorkerFailed) {
        // The worker's context could not be made: its bands came back and
        // were uploaded here, as they are from now on.
        std::fprintf(stderr, "tessellon: pictures are uploaded on the window's thread: %s\n",
                     Worker.Error().c_str());
        TPending pending = std::move(Pending);
        Pending = TPending();
        TPictureOutcome outcome;
        outcome.Shown = MakeCurrent() && ShowInPlaceOfShown(pending.Result, outcome, [&] {
                            return Upload.Show(pending.Result, Target);
                        });
        if (!outcome.Shown)
            pending.Result.Status = isUnreadable;
        Conclude(pending.Request, pending.Result, outcome);
        return;
    }
    Pending.Uploaded = Uploaded;
    Pending.Arrived = true;
    if (OnStage)
        OnStage("handed");
    Tick();
    if (Pending.Have)
        FenceTimer->SetEnabled(true);
}

void CPictureFeed::Tick()
{
    if (!Pending.Have || !Pending.Arrived || !MakeCurrent() || !CUploadWorker::Passed(Pending.Uploaded.Fence))
        return;
    FenceTimer->SetEnabled(false);
    CUploadWorker::DeleteFence(Pending.Uploaded.Fence);
    Pending.Uploaded.Fence = nullptr;
    TPending pending = std::move(Pending);
    Pending = TPending();
    TIntakeResult &result = pending.Result;
    TPictureOutcome outcome;
    const TUploadedTexture &uploaded = pending.Uploaded;
    outcome.Shown = uploaded.Texture.Id != 0 && ShowInPlaceOfShown(result, outcome, [&] {
                        if (!CTextureBuilder::CommitBuilt(uploaded.Texture, Target, result.Thumbnail))
                            return false;
                        Target.SetCutoutLevels(uploaded.Cutout);
                        return true;
                    });
    if (!outcome.Shown) {
        result.Status = isUnreadable;
        if (uploaded.Texture.Id != 0 && Target.GetId() != uploaded.Texture.Id)
            Dispose(pending.Uploaded);
    }
    Conclude(pending.Request, result, outcome);
}

void CPictureFeed::Conclude(const TPictureRequest &Request, TIntakeResult &Result, TPictureOutcome &outcome)
{
    outcome.Source = Request.Source;
    outcome.Path = Request.Path;
    outcome.TitleNote = Request.TitleNote;
    outcome.Width = Result.Width;
    outcome.Height = Result.Height;
    // Shown or not, what was being built is of no more use; a picture that
    // did not arrive gives its room back before anything is said about it
    // (a message box can stay up for long), and the busy signs never stand
    // over a box.
    if (Upload.Building() && MakeCurrent())
        Upload.Abort();
    SetBusy(nullptr);
    if (outcome.Shown) {
        // Measured on the worker with the decoding.
        outcome.HasSeams = Result.HasSeams;
        outcome.Seams = std::move(Result.Seams);
        outcome.StoredFormat = Result.StoredFormat;
        if (!DroppedShown.empty())
            outcome.PreviousNotKept = DroppedShown;
    } else {
        outcome.Problem = PictureProblem(Result, Request.Origin);
    }
    DroppedShown.clear();
    Report(outcome);
}

// The hand-over point: the texture shown leaves Target here, just before the
// new picture takes its place, and becomes the previous version; when the new
// one cannot be shown it goes back, so that both stay as they were. The
// placeholder is no version of anything and is dropped, on the upload
// worker when there is one.
bool CPictureFeed::ShowInPlaceOfShown(TIntakeResult &Result, TPictureOutcome &Outcome,
                                      const std::function<bool()> &Show)
{
    CTexture replaced;
    Target.MoveTo(replaced);
    if (!Show()) {
        replaced.MoveTo(Target);
        return false;
    }
    if (TargetIsPicture) {
        Outcome.Replaced = true;
        Outcome.PreviousHasSeams = TargetHasSeams;
        Outcome.PreviousSeams = TargetSeams;
    }
    if (Previous && TargetIsPicture) {
        Previous->Take(replaced, TargetHasSeams, TargetSeams);
        Outcome.PreviousNotKept = Previous->NotKept();
    }
    Dispose(replaced);
    TargetIsPicture = true;
    TargetHasSeams = Result.HasSeams;
    TargetSeams = Result.HasSeams ? Result.Seams : TSeamScore{};
    return true;
}

void CPictureFeed::DropPending()
{
    if (!Pending.Have)
        return;
    FenceTimer->SetEnabled(false);
    if (Pending.Arrived)
        Dispose(Pending.Uploaded);
    Pending = TPending();
}

void CPictureFeed::Dispose(CTexture &Texture)
{
    if (Texture.GetId() != 0 && Worker.Running() && Worker.Release(Texture.GetId()))
        Texture.Surrender();
    else
        Texture.Release();
}

void CPictureFeed::Dispose(TUploadedTexture &Uploaded)
{
    CUploadWorker::DeleteFence(Uploaded.Fence);
    Uploaded.Fence = nullptr;
    if (Uploaded.Texture.Id != 0 && !(Worker.Running() && Worker.Release(Uploaded.Texture.Id)))
        glDeleteTextures(1, &Uploaded.Texture.Id);
    Uploaded.Texture = TBuiltTexture();
}

void CPictureFeed::Stop()
{
    Intake.Cancel();
    Gate.Drop();
    SetBusy(nullptr);
    // The context is made current only for GL work there is: a feed that
    // never built anything must not make a context that no paint has made.
    if ((Pending.Have || Upload.Building()) && MakeCurrent()) {
        DropPending();
        if (Upload.Building())
            Upload.Abort();
    }
    // Deletes on its way out what it was building and what it was asked to.
    Worker.Stop();
    WorkerTried = false;
}

void CPictureFeed::SetBusy(const char *Verb, int Width, int Height)
{
    std::string text;
    if (Verb) {
        text = Verb;
        if (Width > 0)
            text.append(" ").append(std::to_string(Width)).append(" x ").append(std::to_string(Height));
        if (!DroppedShown.empty())
            text.append(" (the picture shown was ").append(DroppedShown).append(")");
        text.append("...");
    }
    ShowBusyCursor(Verb != nullptr);
    if (text == FBusyText)
        return;
    FBusyText = std::move(text);
    if (OnBusyChanged)
        OnBusyChanged();
}

void CPictureFeed::Report(const TPictureOutcome &Outcome)
{
    // By index: a listener may add another.
    for (size_t i = 0; i < Listeners.size(); ++i)
        Listeners[i](Outcome);
}
